// Where an output file goes on Windows: a temporary file beside the target, moved over it with
// MoveFileExW once the text is complete, or copied into it where the move is refused.
#include "place.h"

#include "ending.h"
#include "openfile.h"
#include "temporaries.h"
#include "utf8.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <new>
#include <string>
#include <windows.h>

namespace dos::replace {

struct place {
    std::string path;    // as given, UTF-8: what is opened where the target is written in place
    std::wstring target; // the same, wide
    std::wstring name;   // its last component
};

struct pending {
    std::wstring temp;   // the temporary file, in a form that reaches it however long it is
    std::wstring target; // the file it is to replace, in the same form
    place* at = nullptr;
    bool in_use = false;    // an output holds this record
    volatile LONG live = 0; // the temporary file exists and is to be removed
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

// path in the form that the calls take at any length (\\?\ and the whole path) where its whole
// path is too long for the ordinary form (a relative path counts from the current folder); as
// it is otherwise.
std::wstring reaching(const std::wstring& path)
{
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    const DWORD got = n ? GetFullPathNameW(path.c_str(), n, full.data(), nullptr) : 0;
    if (got == 0 || got >= n || got < MAX_PATH)
        return path;
    full.resize(got);
    if (full.compare(0, 4, L"\\\\?\\") == 0)
        return full;
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The errno value the policy reads for a Windows error.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    default:
        return EIO;
    }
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

} // namespace

place* find_place(const char* path, target_facts& facts)
{
    auto pl = std::make_unique<place>();
    pl->path = path;
    pl->target = windows::widen(path);
    pl->name = last_component(pl->target);
    facts = {};
    // A name longer than a file system here holds (255 UTF-16 units) fails as fopen fails,
    // before a temporary file with a shorter name could be made for it.
    if (pl->name.size() > 255) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    const DWORD attrs = GetFileAttributesW(pl->target.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            facts.kind = target_kind::absent;
        return pl.release();
    }
    // A directory fails to open; a link or a device is written where it is.
    if (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return pl.release();
    facts.kind = target_kind::regular;
    const HANDLE h = CreateFileW(pl->target.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    facts.other_names = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) && info.nNumberOfLinks != 1;
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return pl.release();
}

void drop_place(place* pl) noexcept
{
    delete pl;
}

int check_writable(place* pl)
{
    const HANDLE h = CreateFileW(pl->target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return EACCES;
    CloseHandle(h);
    return 0;
}

std::FILE* make_temporary(place* pl, pending** p)
{
    ending_signals_held hold; // from its creation on, the temporary file is in the records
    pending* r;
    std::wstring stem, temp;
    try {
        records::prepare();
        r = records::spare();
        // Named after the target with a leading dot (which the directory search passes over).
        stem = folder_of(pl->target);
        stem += L'.';
        stem.append(pl->name, 0, 64);
        stem += L'.';
        temp = reaching(stem + random_suffix());
        r->temp.reserve(temp.size());
        r->target = reaching(pl->target);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return nullptr;
    }
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp.replace(temp.size() - 6, 6, random_suffix());
        h = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            errno = errno_of(GetLastError());
            return nullptr;
        }
    }
    if (h == INVALID_HANDLE_VALUE) {
        errno = EEXIST;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    std::FILE* f = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(h);
        DeleteFileW(temp.c_str());
        errno = ENOMEM;
        return nullptr;
    }
    r->temp.assign(temp); // reserved: no allocation
    r->at = pl;
    records::hold(r);
    *p = r;
    return f;
}

// Nothing is preallocated here: the writes take their space as they go.
bool preallocate(std::FILE*, std::uint64_t)
{
    return false;
}

bool trim_preallocation(std::FILE*)
{
    return true;
}

std::FILE* open_in_place(place* pl)
{
    return open_file(pl->path.c_str(), "w");
}

int rename_over(pending* p)
{
    // Another run that has the target open (reading it, or replacing it at the same moment)
    // makes the move fail for a moment with a sharing violation: tried again for about a second.
    // A temporary file removed meanwhile is no text to put in place.
    DWORD e = ERROR_FILE_NOT_FOUND;
    for (int attempt = 0; p->live; ++attempt) {
        if (MoveFileExW(p->temp.c_str(), p->target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            p->live = 0; // the temporary file is the target now
            return 0;
        }
        e = GetLastError();
        if (attempt == 50 || (e != ERROR_SHARING_VIOLATION && e != ERROR_ACCESS_DENIED))
            break;
        Sleep(20);
    }
    return errno_of(e);
}

bool copy_over(pending* p)
{
    const HANDLE in = CreateFileW(p->temp.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE out = in == INVALID_HANDLE_VALUE
                           ? INVALID_HANDLE_VALUE
                           : CreateFileW(p->target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    bool whole = out != INVALID_HANDLE_VALUE && SetEndOfFile(out);
    char chunk[64 * 1024];
    for (DWORD n = 0; whole; ) {
        whole = ReadFile(in, chunk, sizeof chunk, &n, nullptr) != 0;
        if (!whole || n == 0)
            break;
        DWORD written = 0;
        whole = WriteFile(out, chunk, n, &written, nullptr) && written == n;
    }
    if (out != INVALID_HANDLE_VALUE && !CloseHandle(out))
        whole = false;
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    return whole;
}

void release(pending* p) noexcept
{
    records::release(p);
    drop_place(p->at);
    p->at = nullptr;
}

} // namespace dos::replace
