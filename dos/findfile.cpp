#include "findfile.h"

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

bool ordinary_file(DIR* dir, const dirent* e)
{
    if (e->d_name[0] == '.')
        return false;
    if (e->d_type == DT_REG)
        return true;
    if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK)
        return false;
    struct stat st;
    return fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int findnext(ffblk* fb)
{
    ffblk::search* s = fb->state.get();
    if (!s || !s->dir)
        return -1;
    while (const dirent* e = readdir(s->dir)) {
        if (fnmatch(s->mask.c_str(), e->d_name, FNM_CASEFOLD) == 0 && ordinary_file(s->dir, e)) {
            fb->ff_name = e->d_name;
            return 0;
        }
    }
    fb->state.reset();
    return -1;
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
    s->dir = opendir(dir.c_str());
    fb->state = s;
    fb->ff_name.clear();
    return findnext(fb);
}

} // namespace dos
