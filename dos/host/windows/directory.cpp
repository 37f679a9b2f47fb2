#include "directory.h"
#include "utf8.h"

#include <cerrno>
#include <windows.h>

namespace dos {

struct directory::entries {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool pending = false; // data holds an entry not yet looked at
    int error = 0;
};

namespace {

// The errno value of a failure to read a directory.
int errno_of(DWORD e)
{
    return e == ERROR_ACCESS_DENIED ? EACCES : e == ERROR_NOT_ENOUGH_MEMORY ? ENOMEM : EIO;
}

} // namespace

// Every entry is listed ("*") and its long name matched by findfile: a pattern given to the
// system would also match the 8.3 short names ("*.sbm" would find x.sbmx as X~1.SBM).
directory::directory(const std::string& path) : e_(new entries)
{
    const std::wstring all = windows::widen(path) + L"\\*";
    e_->find = FindFirstFileExW(all.c_str(), FindExInfoBasic, &e_->data, FindExSearchNameMatch, nullptr, 0);
    e_->pending = e_->find != INVALID_HANDLE_VALUE;
    if (e_->find == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        const bool none = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_DIRECTORY ||
                          e == ERROR_INVALID_NAME;
        e_->error = none ? 0 : errno_of(e);
    }
}

directory::~directory()
{
    if (e_->find != INVALID_HANDLE_VALUE)
        FindClose(e_->find);
}

int directory::error() const
{
    return e_->error;
}

namespace {

bool ordinary_file(const WIN32_FIND_DATAW& d)
{
    constexpr DWORD not_ordinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (d.dwFileAttributes & not_ordinary) == 0;
}

} // namespace

bool directory::next(std::string& name, const std::function<bool(const std::string&)>& wanted)
{
    while (e_->find != INVALID_HANDLE_VALUE) {
        if (!e_->pending && !FindNextFileW(e_->find, &e_->data)) {
            const DWORD e = GetLastError();
            e_->error = e == ERROR_NO_MORE_FILES ? 0 : errno_of(e);
            FindClose(e_->find);
            e_->find = INVALID_HANDLE_VALUE;
            return false;
        }
        e_->pending = false;
        if (e_->data.cFileName[0] == L'.' || !ordinary_file(e_->data))
            continue;
        std::string found = windows::narrow(e_->data.cFileName);
        if (wanted(found)) {
            name = std::move(found);
            return true;
        }
    }
    return false;
}

} // namespace dos
