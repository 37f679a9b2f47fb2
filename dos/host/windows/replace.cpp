// Replacing an output file on Windows: a temporary file beside the target, moved over it with
// MoveFileExW once the text is complete.
#include "replace.h"

#include "ending.h"
#include "openfile.h"
#include "temporaries.h"
#include "utf8.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace dos::replace {

struct pending {
    std::wstring temp;   // the temporary file
    std::wstring target; // the file it is to replace
    bool in_use = false;        // an output holds this record
    volatile LONG live = 0;     // the temporary file exists and is to be removed
    pending* next = nullptr;
};

namespace {

void remove_temporary(const pending& p) noexcept
{
    DeleteFileW(p.temp.c_str());
}

using records = temporaries<pending, remove_temporary>;

// The folder of path, with its separator ("" for a bare name), and its last component.
std::wstring folder_of(const std::wstring& path)
{
    const auto sep = path.find_last_of(L"/\\:");
    return sep == std::wstring::npos ? std::wstring() : path.substr(0, sep + 1);
}

std::wstring last_component(const std::wstring& path)
{
    const auto sep = path.find_last_of(L"/\\:");
    return sep == std::wstring::npos ? path : path.substr(sep + 1);
}

// Six letters and digits that differ from run to run and from call to call.
std::wstring random_suffix()
{
    static std::uint64_t counter = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return suffix_from<std::wstring>(static_cast<std::uint64_t>(now.QuadPart) ^
                                     (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^
                                     (++counter * 0x9e3779b97f4a7c15u));
}

// A stream on a new temporary file in the folder of target, named after it with a leading
// dot (which the directory search passes over); null when the folder takes none.
std::FILE* begin(const std::wstring& target, pending** p)
{
    ending_signals_held hold; // from its creation on, the temporary file is in the records
    std::wstring stem = folder_of(target);
    stem += L'.';
    stem.append(last_component(target), 0, 64);
    stem += L'.';
    std::wstring temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp = stem;
        temp += random_suffix();
        h = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return nullptr;
    }
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    std::FILE* f = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(h);
        DeleteFileW(temp.c_str());
        return nullptr;
    }
    *p = records::take(std::move(temp), target);
    return f;
}

} // namespace

std::FILE* open(const char* path, pending** p)
{
    *p = nullptr;
    records::prepare();
    const std::wstring target = windows::widen(path);
    // A name longer than a file system here holds (255 UTF-16 units) fails as fopen fails,
    // before a temporary file with a shorter name could be made for it.
    if (last_component(target).size() > 255) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    const DWORD attrs = GetFileAttributesW(target.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        // A new file. Where no temporary file can be made, the open in place fails (or
        // succeeds) as it always did.
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            if (std::FILE* f = begin(target, p))
                return f;
        return open_file(path, "w");
    }
    // A directory fails to open; a link or a device is written where it is.
    if (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return open_file(path, "w");
    // The target must be writable before anything is made: a move over a read-only file would
    // defeat its protection. This open fails where fopen's would.
    const HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EACCES;
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool one_name = GetFileInformationByHandle(h, &info) && info.nNumberOfLinks == 1;
    CloseHandle(h);
    // A file with other names would lose them to the move: in place.
    if (one_name)
        if (std::FILE* f = begin(target, p))
            return f;
    return open_file(path, "w");
}

bool commit(pending* p)
{
    ending_signals_held hold;
    // Another run that has the target open (reading it, or replacing it at the same moment)
    // makes the move fail for a moment with a sharing violation: tried again for about a second.
    bool done = false;
    for (int attempt = 0; p->live && !done; ++attempt) {
        done = MoveFileExW(p->temp.c_str(), p->target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        const DWORD e = done ? 0 : GetLastError();
        if (done || attempt == 50 || (e != ERROR_SHARING_VIOLATION && e != ERROR_ACCESS_DENIED))
            break;
        Sleep(20);
    }
    if (done)
        p->live = 0; // the temporary file is the target now
    records::release(p);
    return done;
}

void discard(pending* p)
{
    ending_signals_held hold;
    records::release(p);
}

} // namespace dos::replace
