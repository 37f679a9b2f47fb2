// Directory search in the manner of DOS: the first and then the next ordinary file that matches
// a wildcard pattern such as "bitmap/*.sbm".
#pragma once

#include <memory>
#include <string>

namespace dos {

struct ffblk {
    std::string ff_name; // the name of the entry last found, without its directory

    // Why the last call returned -1: 0 when no (more) entries match, a directory that does not
    // exist (or is no directory) included; otherwise the errno value of the failure, the
    // directory could not be opened or read (EACCES, EIO, ...). A failure ends the search.
    int error = 0;

    // The search in progress.
    struct search;
    std::shared_ptr<search> state;
};

// Starts a search for pattern, a directory (before the last '/' or '\', "." when there is none)
// and a name mask of '*' and '?' wildcards compared without regard to case. Only ordinary files
// are found: no directories, devices or hidden entries (names beginning with '.', and on
// Windows files with the hidden or system attribute); attrib is accepted for the DOS interface
// and ordinary files are all it asks for. Returns 0 and fills fb with the first entry found,
// or -1 when there is none (a missing directory included) or the directory cannot be read;
// fb->error tells which.
int findfirst(const char* pattern, ffblk* fb, int attrib);

// Fills fb with the next matching entry and returns 0, or returns -1 when there are no more or
// the directory cannot be read further; fb->error tells which.
int findnext(ffblk* fb);

} // namespace dos
