#include "findfile.h"

#include "directory.h"

namespace dos {

struct ffblk::search {
    explicit search(const std::string& dir) : entries(dir) {}
    directory entries;
    std::string mask;
};

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether name matches mask, '*' standing for any run of bytes and '?' for any one byte, the
// letters A-Z matched without regard to case. The last '*' seen is the only one ever moved on:
// a later '*' covers all that an earlier one could still take.
bool matches(const std::string& mask, const std::string& name)
{
    std::size_t m = 0, n = 0;
    std::size_t star = std::string::npos, star_n = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            star = m++;
            star_n = n;
        } else if (m < mask.size() && (mask[m] == '?' || lower(mask[m]) == lower(name[n]))) {
            ++m;
            ++n;
        } else if (star != std::string::npos) {
            m = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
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
    if (!s)
        return -1;
    std::string name;
    if (s->entries.next(name, [s](const std::string& n) { return matches(s->mask, n); })) {
        fb->ff_name = name;
        return 0;
    }
    return end_search(fb, s->entries.error());
}

int findfirst(const char* pattern, ffblk* fb, int /*attrib*/)
{
    std::string p = pattern;
    std::string::size_type sep = p.find_last_of("/\\");
    const std::string dir = sep == std::string::npos ? std::string(".")
                            : sep == 0                 ? std::string("/")
                                                       : p.substr(0, sep);
    auto s = std::make_shared<ffblk::search>(dir);
    s->mask = sep == std::string::npos ? p : p.substr(sep + 1);
    fb->ff_name.clear();
    fb->error = 0;
    fb->state = s;
    return findnext(fb);
}

} // namespace dos
