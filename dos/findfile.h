// Directory search in the manner of DOS: the first and then the next ordinary file that matches
// a wildcard pattern such as "bitmap/*.sbm".
#pragma once

#include <memory>
#include <string>

namespace dos {

struct ffblk {
    std::string ff_name; // the name of the entry last found, without its directory

    // The search in progress.
    struct search;
    std::shared_ptr<search> state;
};

// Starts a search for pattern, a directory (before the last '/' or '\', "." when there is none)
// and a name mask of '*' and '?' wildcards compared without regard to case. Only ordinary files
// are found: no directories, devices or hidden entries (names beginning with '.'); attrib is
// accepted for the DOS interface and ordinary files are all it asks for. Returns 0 and fills
// fb with the first entry found, or -1 when there is none (a missing directory included).
int findfirst(const char* pattern, ffblk* fb, int attrib);

// Fills fb with the next matching entry and returns 0, or returns -1 when there are no more.
int findnext(ffblk* fb);

} // namespace dos
