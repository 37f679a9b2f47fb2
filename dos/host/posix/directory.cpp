#include "directory.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace dos {

struct directory::entries {
    DIR* dir = nullptr;
    int error = 0;
};

directory::directory(const std::string& path) : e_(new entries)
{
    e_->dir = opendir(path.c_str());
    if (!e_->dir)
        e_->error = errno == ENOENT || errno == ENOTDIR ? 0 : errno;
}

directory::~directory()
{
    if (e_->dir)
        closedir(e_->dir);
}

int directory::error() const
{
    return e_->error;
}

namespace {

// Whether the entry e of dir is an ordinary file: 1 when it is, 0 when not, -1 when that cannot
// be told (errno says why). A link that leads nowhere, or round in a loop, is no file.
int ordinary_file(DIR* dir, const dirent* e)
{
    if (e->d_type == DT_REG)
        return 1;
    if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK)
        return 0;
    struct stat st;
    if (fstatat(dirfd(dir), e->d_name, &st, 0) == 0)
        return S_ISREG(st.st_mode);
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? 0 : -1;
}

} // namespace

bool directory::next(std::string& name, const std::function<bool(const std::string&)>& wanted)
{
    while (e_->dir) {
        errno = 0; // readdir tells the end from a failure only by it
        const dirent* e = readdir(e_->dir);
        int file = 0;
        if (e && e->d_name[0] != '.' && wanted(e->d_name))
            file = ordinary_file(e_->dir, e);
        if (!e || file < 0) {
            e_->error = errno;
            closedir(e_->dir);
            e_->dir = nullptr;
            return false;
        }
        if (file) {
            name = e->d_name;
            return true;
        }
    }
    return false;
}

} // namespace dos
