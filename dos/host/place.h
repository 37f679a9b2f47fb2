// Where an output file goes, as each host finds and changes it: the target and its folder, a
// temporary file made beside it, renamed over it or copied into it, and removed. Which of these
// a run does, and when, is decided once for every host (replace.cpp); a host's place.cpp has
// only its own calls.
#pragma once

#include <cstdint>
#include <cstdio>

namespace dos::replace {

// A target and its folder, as the host holds them (the folder open where the host can).
struct place;

// A temporary file that is to replace its target; the host's own record, kept in the records
// of temporaries.h from its making on.
struct pending;

enum class target_kind {
    absent,  // no file by that name: a new one is made
    regular, // an ordinary file
    other,   // a device, FIFO, directory, or a name the host cannot follow: fopen's to write
};

// What the policy needs to know of a place.
struct target_facts {
    target_kind kind = target_kind::other;
    bool other_names = false;        // a regular file with other names, which a rename would part
    bool folder_keeps_names = false; // no name can be taken out of the folder (append-only): a
                                     // temporary there could neither replace the target nor go
};

// Looks at path, links followed. Null (errno set) only where the host cannot even look, for
// want of descriptors or memory, or where the name is longer than any of its file systems
// takes; a path it cannot follow is target_kind::other.
place* find_place(const char* path, target_facts& facts);
void drop_place(place* pl) noexcept;

// Whether the regular target may be written, as the open of fopen(path, "w") finds it: 0 or
// the errno value of its failure. The host may keep what it opened in the place (POSIX: the
// target, through which the temporary file takes its attributes) until drop_place.
int check_writable(place* pl);

// A stream on a new temporary file in the target's folder, made no wider than the target's
// mode (or than a new file's, 0666 less the umask, where there is no target) and then given
// the target's owner, mode and extended attributes (its access control list among them); *p
// its record. Null, with nothing left behind and errno set, where that cannot be done: EACCES,
// EPERM or EROFS where the folder takes no new file or the owner or an attribute cannot be
// kept, anything else where the host lacks what it needs (space, descriptors,
// memory).
std::FILE* make_temporary(place* pl, pending** p);

// Preallocates about n bytes in the file f writes, a temporary file just made, where the host
// can at once and it pays (a file system that allocates a file's space ahead, on which the
// writes into it then cost less). The file's size stays the text written. True when the space
// was preallocated; where it could not be, what was made of it is given back. No choice of
// the replacement's depends on it: output_file asks for it directly.
bool preallocate(std::FILE* f, std::uint64_t n);

// Gives back what was preallocated and the text did not take, once all of it is written (f
// flushed first). False when the host refused; the text is whole either way.
bool trim_preallocation(std::FILE* f);

// The stream fopen(path, "w") gives for the place's path: the target written where it is.
std::FILE* open_in_place(place* pl);

// The temporary file, closed and whole, takes the target's place: 0, or the errno value of the
// refusal, with the temporary file still there.
int rename_over(pending* p);

// The temporary file's text written into the target where it stands, as fopen(path, "w")
// would write it, but with the room for all of it made first where the host can: true when
// all of it arrived; false with the target as it was where that room cannot be had.
bool copy_over(pending* p);

// Removes the temporary file where it is still there and gives up the record (and its place).
// With the ending signals held.
void release(pending* p) noexcept;

} // namespace dos::replace
