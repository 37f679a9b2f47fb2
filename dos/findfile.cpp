#include "findfile.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace dos {

struct ffblk::search {
    DIR* dir = nullptr;
    std::string mask;
    ~search()
    {
        if (dir)
            closedir(dir);
    }
};

namespace {

// Whether the entry e of dir is an ordinary file: 1 when it is, 0 when not, -1 when that cannot
// be told (errno says why). A link that leads nowhere, or round in a loop, is no file.
int ordinary_file(DIR* dir, const dirent* e)
{
    if (e->d_name[0] == '.')
        return 0;
    if (e->d_type == DT_REG)
        return 1;
    if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK)
        return 0;
    struct stat st;
    if (fstatat(dirfd(dir), e->d_name, &st, 0) == 0)
        return S_ISREG(st.st_mode);
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? 0 : -1;
}

// Ends the search of fb, with the reason it ended.
int end_search(ffblk* fb, int error)
{
    fb->state.reset();
    fb->error = error;
    return -1;
}

} // namespace

int findnext(ffblk* fb)
{
    ffblk::search* s = fb->state.get();
    if (!s || !s->dir)
        return -1;
    for (;;) {
        errno = 0; // readdir tells the end from a failure only by it
        const dirent* e = readdir(s->dir);
        if (!e)
            return end_search(fb, errno);
        if (fnmatch(s->mask.c_str(), e->d_name, FNM_CASEFOLD) != 0)
            continue;
        const int file = ordinary_file(s->dir, e);
        if (file < 0)
            return end_search(fb, errno);
        if (file) {
            fb->ff_name = e->d_name;
            return 0;
        }
    }
}

int findfirst(const char* pattern, ffblk* fb, int /*attrib*/)
{
    std::string p = pattern;
    std::string::size_type sep = p.find_last_of("/\\");
    const std::string dir = sep == std::string::npos ? std::string(".")
                            : sep == 0                 ? std::string("/")
                                                       : p.substr(0, sep);
    auto s = std::make_shared<ffblk::search>();
    s->mask = sep == std::string::npos ? p : p.substr(sep + 1);
    fb->ff_name.clear();
    fb->error = 0;
    s->dir = opendir(dir.c_str());
    if (!s->dir)
        return end_search(fb, errno == ENOENT || errno == ENOTDIR ? 0 : errno);
    fb->state = s;
    return findnext(fb);
}

} // namespace dos
