// pixrules: writes bitmap.dep, the make rules that tie each C file pixsrc generates to the
// drawing in the directory bitmap that it comes from, in three groups by the drawing's kind.
// Arguments are ignored; nothing is written to the standard streams; the only failure is
// status 1.
#include "filename.h"
#include "findfile.h"
#include "output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::FILE* f; // bitmap.dep, open for the whole run

// One found drawing: the base name its rule targets and the name it has on disk. The base name
// is the bitmap name pixsrc derives from the file (dos::base_name), so every target is the file
// pixsrc writes.
struct source {
    std::string base;
    std::string found;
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

// Writes one group: its heading, then one rule per drawing with the extension sfx.
void do_files(const char* message, const char* sfx)
{
    // The search matches the extension without regard to case, so it finds every name whose
    // last extension is the group's (ARROW.SBM, arrow.v2.sbm); ordinary files only.
    const std::string ptn = std::string("bitmap/*.") + sfx;

    std::fprintf(f, "\n# %s\n", message);

    std::vector<source> names;
    dos::ffblk fb;
    for (int end_p = dos::findfirst(ptn.c_str(), &fb, 0); end_p == 0; end_p = dos::findnext(&fb))
        names.push_back({dos::base_name(fb.ff_name), fb.ff_name});
    std::sort(names.begin(), names.end(), before);

    for (const source& s : names) {
        // One tab after a base name of more than 5 characters, two otherwise, so that the
        // colons line up for names of up to 8 characters.
        const char* separator = s.base.size() > 5 ? "\t" : "\t\t";
        // The source is named <base>.<sfx> when that is its name on disk; otherwise (upper
        // case, more dots) as it stands on disk, so that make finds it on a case-sensitive host.
        if (s.found == s.base + "." + sfx)
            std::fprintf(f, "%s.c%s: %s.%s\n", s.base.c_str(), separator, s.base.c_str(), sfx);
        else
            std::fprintf(f, "%s.c%s: %s\n", s.base.c_str(), separator, s.found.c_str());
    }
}

} // namespace

int main()
{
    f = std::fopen("bitmap.dep", "w");
    if (!f)
        return 1;

    do_files("standard bitmaps", "sbm");
    do_files("custom bitmaps", "bmp");
    do_files("cursor bitmaps", "csr");

    // A failed write or close must not pass for a complete bitmap.dep.
    if (!dos::close_output(f))
        return 1;
    return 0;
}
