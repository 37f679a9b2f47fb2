// pixrules: writes bitmap.dep, the make rules that tie each C file pixsrc generates to the
// drawing in the directory bitmap that it comes from, in three groups by the drawing's kind.
// Arguments are ignored; nothing is written to standard output.
//
// The directory is read whole before bitmap.dep is touched: a drawing whose name make cannot
// take as a name, or a directory that cannot be read, ends the run with a message on standard
// error and status 1, and leaves bitmap.dep as it was.
#include "escaped.h"
#include "filename.h"
#include "findfile.h"
#include "output.h"
#include "program.h"
#include "usage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::FILE* f; // bitmap.dep, open while the rules are written

// One found drawing: the base name its rule targets and the name it has on disk. The base name
// is the bitmap name pixsrc derives from the file (dos::base_name), so every target is the file
// pixsrc writes.
struct source {
    std::string base;
    std::string found;
};

// The three groups, in the order they are written: heading, extension, the drawings found.
struct group {
    const char* message;
    const char* sfx;
    std::vector<source> names;
};
group groups[] = {
    {"standard bitmaps", "sbm", {}},
    {"custom bitmaps", "bmp", {}},
    {"cursor bitmaps", "csr", {}},
};

// Ascending by base name, byte by byte as unsigned values (a prefix first). On this host two
// files of a group can share a base name (arrow.sbm beside ARROW.SBM, or arrow.v2.sbm); their
// rules then follow the order of their names on disk, so the order never depends on the
// directory's.
bool before(const source& a, const source& b)
{
    if (const int c = std::strcmp(a.base.c_str(), b.base.c_str()))
        return c < 0;
    return std::strcmp(a.found.c_str(), b.found.c_str()) < 0;
}

// Whether make reads name as one plain file name, in a rule and in a recipe's shell alike:
// ASCII letters and digits, '.', '_', '-', '+', ',', '@', and every byte from 0x80 on (so
// that names in UTF-8 pass). Anything else may be make's or the shell's syntax ('$', ':', '#',
// '%', ';', '=', a blank, a backtick, quotes, a backslash) or break the rule's line.
bool make_can_use(const std::string& name)
{
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        std::string_view("._-+,@").find(ch) != std::string_view::npos || c >= 0x80;
        if (!ok)
            return false;
    }
    return true;
}

// The group of the drawing name, whose last extension is the group's without regard to case
// (ARROW.SBM, arrow.v2.sbm), as "bitmap/*.sbm" finds it; null for a name of no group.
group* group_of(const std::string& name)
{
    for (group& g : groups) {
        const std::size_t n = std::strlen(g.sfx);
        if (name.size() > n && name[name.size() - n - 1] == '.' &&
            std::equal(g.sfx, g.sfx + n, name.end() - static_cast<std::ptrdiff_t>(n),
                       [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); }))
            return &g;
    }
    return nullptr;
}

// Finds the drawings of every group, each group sorted, in one search of the directory (its
// ordinary files only). Returns 0, or the errno value of a failure to read the directory
// (ENOMEM for a listing too long for the memory at hand); a directory bitmap that does not
// exist has no drawings.
int find_files()
{
    dos::ffblk fb;
    try {
        for (int end_p = dos::findfirst("bitmap/*", &fb, 0); end_p == 0; end_p = dos::findnext(&fb))
            if (group* g = group_of(fb.ff_name))
                g->names.push_back({dos::base_name(fb.ff_name), fb.ff_name});
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    for (group& g : groups)
        std::sort(g.names.begin(), g.names.end(), before);
    return fb.error;
}

// Writes one group: its heading, then one rule per drawing.
void do_files(const group& g)
{
    std::fprintf(f, "\n# %s\n", g.message);
    for (const source& s : g.names) {
        // One tab after a base name of more than 5 characters, two otherwise, so that the
        // colons line up for names of up to 8 characters.
        const char* separator = s.base.size() > 5 ? "\t" : "\t\t";
        // The source is named <base>.<sfx> when that is its name on disk; otherwise (upper
        // case, more dots) as it stands on disk, so that make finds it on a case-sensitive host.
        if (s.found == s.base + "." + g.sfx)
            std::fprintf(f, "%s.c%s: %s.%s\n", s.base.c_str(), separator, s.base.c_str(), g.sfx);
        else
            std::fprintf(f, "%s.c%s: %s\n", s.base.c_str(), separator, s.found.c_str());
    }
}

} // namespace

// What --help says: the synopsis; the program has no options of its own.
const dos::usage usage = {"pixrules", "", ""};

int main(int argc, char** argv)
try {
    const std::vector<std::string> args = dos::program_start(argc, argv);
    if (const auto status = dos::answer_help_or_version(args, usage))
        return *status; // every other argument is ignored

    if (const int error = find_files()) {
        std::fprintf(stderr, "pixrules: can't read bitmap: %s\n", std::strerror(error));
        return 1;
    }
    // Every name that make cannot use is named, then the run ends.
    bool refused = false;
    for (const group& g : groups) {
        for (const source& s : g.names) {
            if (!make_can_use(s.found)) {
                std::fprintf(stderr, "pixrules: bitmap/%s: not a name make can use, rename it\n",
                             dos::escaped(s.found).c_str());
                refused = true;
            }
        }
    }
    if (refused)
        return 1;

    // bitmap.dep is replaced only when it is complete.
    dos::output_file dep;
    if (!dep.open("bitmap.dep"))
        return 1;
    f = dep.stream();
    for (const group& g : groups)
        do_files(g);

    // A failed write or close must not pass for a complete bitmap.dep.
    if (!dep.commit())
        return 1;
    return 0;
} catch (const std::bad_alloc&) {
    // Memory the run cannot have, wherever it was wanted: its output, dropped unfinished on
    // the way out, is as it was.
    std::fprintf(stderr, "pixrules: %s\n", std::strerror(ENOMEM));
    return 1;
}
