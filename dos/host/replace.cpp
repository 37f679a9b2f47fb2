// Which outputs are replaced by a rename and which are written in place, the same on every host;
// each host's place.cpp does what is chosen here.
#include "replace.h"

#include "ending.h"
#include "place.h"

#include <cerrno>
#include <new>

namespace dos::replace {

namespace {

// The errno values of a temporary file that the folder does not take, or whose owner cannot be
// kept: the target is then written in place, as it always could be. Any other failure to make
// one (no space, no descriptor, no memory) fails the open, since writing in place would lose
// the previous text to any later failure.
bool not_taken(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// The errno values of a rename that the system refuses for the target or its folder as they
// are, which writing in place does not meet: a target that is a mount point of its own (EBUSY),
// one on another mount (EXDEV), a folder that lets no name go or is sticky (EPERM, EACCES), a
// file system that has no rename over a file (EINVAL, ENOTSUP), a target that is running
// (ETXTBSY).
bool refused(int error)
{
    return error == EBUSY || error == EXDEV || error == EPERM || error == EACCES || error == EINVAL ||
           error == ENOTSUP || error == EOPNOTSUPP || error == ETXTBSY;
}

// The open where a temporary file is made, when it can be: the stream on it, or null with
// *in_place set where the target is to be written in place instead, or null (errno set) for a
// failure.
std::FILE* begin(place* pl, pending** p, bool* in_place)
{
    *in_place = false;
    if (std::FILE* f = make_temporary(pl, p))
        return f;
    *in_place = not_taken(errno);
    return nullptr;
}

std::FILE* open_place(place* pl, const target_facts& facts, pending** p)
{
    bool in_place = true;
    switch (facts.kind) {
    case target_kind::other: // devices, FIFOs, sockets are written where they are; a directory fails
        break;
    case target_kind::absent:
        if (!facts.folder_keeps_names)
            if (std::FILE* f = begin(pl, p, &in_place))
                return f;
        break;
    case target_kind::regular:
        // The target must be writable before anything is made: a rename over a read-only file
        // would defeat its protection.
        if (const int e = check_writable(pl)) {
            errno = e;
            return nullptr;
        }
        // A file with other names would lose them to the rename.
        if (!facts.other_names && !facts.folder_keeps_names)
            if (std::FILE* f = begin(pl, p, &in_place))
                return f;
        break;
    }
    return in_place ? open_in_place(pl) : nullptr;
}

} // namespace

std::FILE* open(const char* path, pending** p)
{
    *p = nullptr;
    target_facts facts;
    place* pl;
    try {
        pl = find_place(path, facts);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return nullptr;
    }
    if (!pl)
        return nullptr;
    std::FILE* f = open_place(pl, facts, p);
    if (!*p) { // a temporary file takes the place over with its record
        const int e = errno;
        drop_place(pl);
        errno = e;
    }
    return f;
}

bool commit(pending* p)
{
    ending_signals_held hold;
    int e = rename_over(p);
    const bool done = e == 0 || (refused(e) && copy_over(p));
    release(p);
    return done;
}

void discard(pending* p)
{
    ending_signals_held hold;
    release(p);
}

} // namespace dos::replace
