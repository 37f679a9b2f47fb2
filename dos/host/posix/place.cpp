// Where an output file goes on a POSIX host: the target's folder held open, and the temporary
// file made, renamed, copied and removed relative to it, so that only its own name's length
// counts, never the length of the folder's path.
#include "place.h"

#include "ending.h"
#include "temporaries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <limits>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace dos::replace {

struct place {
    std::string path;   // as given: what fopen opens where the target is written in place
    std::string name;   // the target's last component, symbolic links followed
    int folder = -1;    // its folder, open for the calls relative to it (O_PATH), or AT_FDCWD
    int target = -1;    // the target, open for writing once check_writable found it writable
    struct stat st{};   // the target's status, when it is a regular file
};

struct pending {
    std::string temp; // the temporary file's name in the folder
    place* at = nullptr;
    bool in_use = false;                 // an output holds this record
    volatile std::sig_atomic_t live = 0; // the temporary file exists and is to be removed
    int folder = -1;                     // at->folder, for the cleanup at an ending signal
    pending* next = nullptr;
};

namespace {

void remove_temporary(const pending& p) noexcept
{
    ::unlinkat(p.folder, p.temp.c_str(), 0);
}

using records = temporaries<pending, remove_temporary>;

// The folder of path ("." for a bare name) and its last component.
std::string folder_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_component(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that path names: symbolic links followed, each relative to the folder of the link;
// st is its status, or exists false (errno set) when there is no such file. False when the
// links go on too long (the open then fails as it would anyway).
bool follow_links(const char* path, std::string& target, struct stat& st, bool& exists)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        exists = ::lstat(target.c_str(), &st) == 0;
        if (!exists || !S_ISLNK(st.st_mode))
            return true;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n;
        while ((n = ::readlink(target.c_str(), link.data(), link.size())) >= 0 &&
               static_cast<std::size_t>(n) == link.size())
            link.resize(link.size() * 2);
        if (n <= 0)
            return false;
        link.resize(static_cast<std::size_t>(n));
        target = link[0] == '/' ? link : folder_of(target) + "/" + link;
    }
    return false;
}

// Whether the folder lets no name be taken out of it: the append-only attribute.
bool keeps_names(int folder)
{
    struct statx sx{};
    return ::statx(folder, "", AT_EMPTY_PATH, 0, &sx) == 0 && (sx.stx_attributes_mask & STATX_ATTR_APPEND) != 0 &&
           (sx.stx_attributes & STATX_ATTR_APPEND) != 0;
}

// Six letters and digits that differ from run to run and from call to call: from the system's
// random bytes, or where it has none yet (early in its start) from the clock and the process.
std::string random_suffix()
{
    static std::uint64_t counter = 0;
    std::uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        seed = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
               (static_cast<std::uint64_t>(::getpid()) << 40);
    }
    return suffix_from<std::string>(seed ^ (++counter * 0x9e3779b97f4a7c15u));
}

// Closes fd and removes the temporary file temp in folder, keeping errno.
void undo(int folder, const std::string& temp, int fd)
{
    const int e = errno;
    ::unlinkat(folder, temp.c_str(), 0);
    ::close(fd);
    errno = e;
}

// What get(buffer, size) gives, read into out: asked first for its size (get(nullptr, 0)), and
// again where it grew in between (ERANGE). False (errno set) where it cannot be read.
template <class Get>
bool read_grown(std::string& out, Get get)
{
    for (;;) {
        const ssize_t n = get(nullptr, 0);
        if (n < 0)
            return false;
        out.resize(static_cast<std::size_t>(n));
        const ssize_t got = n == 0 ? 0 : get(out.data(), out.size());
        if (got >= 0) {
            out.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// The names of the extended attributes of the file fd is open on (its access control list
// among them, as system.posix_acl_access), each ending in a NUL; empty where it has none or its
// file system keeps none. False (errno set) where they cannot be read.
bool attribute_names(int fd, std::string& names)
{
    if (read_grown(names, [fd](char* to, std::size_t n) { return ::flistxattr(fd, to, n); }))
        return true;
    if (errno != ENOTSUP && errno != ENOSYS)
        return false;
    names.clear();
    return true;
}

// The value of the attribute name of fd; false (errno set, ENODATA where it has none) where it
// cannot be read.
bool attribute_value(int fd, const char* name, std::string& value)
{
    return read_grown(value, [fd, name](char* to, std::size_t n) { return ::fgetxattr(fd, name, to, n); });
}

// Gives the temporary file temp the extended attributes of the target (open on from) and no
// others: its access control list, the attributes a user set (user.*), and whatever else it
// carries. 0, or the errno value of the first that cannot be read or set.
int copy_attributes(int from, int temp)
{
    std::string wanted, had, value, old;
    if (!attribute_names(from, wanted) || !attribute_names(temp, had))
        return errno;
    for (std::size_t at = 0; at < wanted.size(); at += std::strlen(wanted.c_str() + at) + 1) {
        const char* name = wanted.c_str() + at;
        if (!attribute_value(from, name, value)) {
            if (errno == ENODATA) // gone meanwhile
                continue;
            return errno;
        }
        if (attribute_value(temp, name, old) && old == value)
            continue; // given already, as a label or an inherited list may be
        if (::fsetxattr(temp, name, value.data(), value.size(), 0) != 0)
            return errno;
    }
    for (std::size_t at = 0; at < had.size(); at += std::strlen(had.c_str() + at) + 1) {
        const char* name = had.c_str() + at;
        bool kept = false;
        for (std::size_t w = 0; w < wanted.size() && !kept; w += std::strlen(wanted.c_str() + w) + 1)
            kept = std::strcmp(wanted.c_str() + w, name) == 0;
        if (!kept && ::fremovexattr(temp, name) != 0 && errno != ENODATA)
            return errno;
    }
    return 0;
}

// The target's extended attributes on the temporary file fd, as copy_attributes gives them,
// read through the target as check_writable opened it. 0 or the errno value of the failure.
int keep_attributes(const place* pl, int fd)
{
    if (pl->target < 0)
        return EBADF;
    try {
        return copy_attributes(pl->target, fd);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

// The errno values of an attribute the temporary file cannot be given as the target has it (one
// the writer may not set, such as a security label, or one its file system refuses): the target
// is then written in place, which keeps them all.
bool attribute_refused(int error)
{
    return error == EPERM || error == EACCES || error == ENOTSUP || error == EINVAL || error == ERANGE ||
           error == E2BIG || error == EROFS;
}

} // namespace

place* find_place(const char* path, target_facts& facts)
{
    auto pl = std::make_unique<place>();
    pl->path = path;
    std::string target;
    bool exists;
    facts = {};
    if (!follow_links(path, target, pl->st, exists) || (exists && !S_ISREG(pl->st.st_mode)) ||
        (!exists && errno != ENOENT))
        return pl.release(); // fopen decides
    if (!exists)
        pl->st = {};
    pl->name = last_component(target);
    // The current folder the process holds already: a target there needs no folder opened.
    const std::string folder = folder_of(target);
    pl->folder = folder == "." ? AT_FDCWD : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (pl->folder == -1) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM)
            return nullptr;
        return pl.release();
    }
    facts.kind = exists ? target_kind::regular : target_kind::absent;
    facts.other_names = exists && pl->st.st_nlink != 1;
    facts.folder_keeps_names = keeps_names(pl->folder);
    return pl.release();
}

void drop_place(place* pl) noexcept
{
    if (pl->target >= 0)
        ::close(pl->target);
    if (pl->folder >= 0)
        ::close(pl->folder);
    delete pl;
}

int check_writable(place* pl)
{
    // Kept open: the temporary file takes the target's attributes through it.
    const int fd = ::openat(pl->folder, pl->name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    if (::fstat(fd, &st) == 0)
        pl->st = st;
    pl->target = fd;
    return 0;
}

std::FILE* make_temporary(place* pl, pending** p)
{
    ending_signals_held hold; // from its making on, the temporary file is in the records
    pending* r;
    std::string temp;
    try {
        records::prepare();
        r = records::spare();
        temp.reserve(1 + std::min<std::size_t>(pl->name.size(), 64) + 1 + 6);
        temp.push_back('.');
        temp.append(pl->name, 0, 64);
        temp.push_back('.');
        temp.append(6, '.'); // the suffix, which each attempt below draws afresh
        r->temp.reserve(temp.size());
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return nullptr;
    }
    const bool replacing = S_ISREG(pl->st.st_mode);
    // No wider than the target: its mode, and its owner's part alone until the file is its
    // owner's and group's too; a new file as fopen makes it.
    const mode_t mode = !replacing ? 0666
                        : pl->st.st_uid == ::geteuid() && pl->st.st_gid == ::getegid() ? pl->st.st_mode & 0777
                                                                                       : pl->st.st_mode & 0700;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp.replace(temp.size() - 6, 6, random_suffix());
        fd = ::openat(pl->folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return nullptr;
    }
    if (fd < 0)
        return nullptr;
    if (replacing) {
        // A rename would give the file the writer's owner and group: the old ones where the
        // host allows it (otherwise EPERM, and the target is written in place), then the old
        // mode, which a change of owner may have cleared the set-user and set-group bits of.
        struct stat made;
        if (::fstat(fd, &made) != 0) {
            undo(pl->folder, temp, fd);
            return nullptr;
        }
        const bool other_owner = made.st_uid != pl->st.st_uid || made.st_gid != pl->st.st_gid;
        if ((other_owner &&
             ::fchown(fd, made.st_uid == pl->st.st_uid ? static_cast<uid_t>(-1) : pl->st.st_uid,
                      made.st_gid == pl->st.st_gid ? static_cast<gid_t>(-1) : pl->st.st_gid) != 0) ||
            ((other_owner || (made.st_mode & 07777) != (pl->st.st_mode & 07777)) &&
             ::fchmod(fd, pl->st.st_mode & 07777) != 0)) {
            undo(pl->folder, temp, fd);
            return nullptr;
        }
        // Its access control list (which the mode's group bits only mask) and other extended
        // attributes: a rename would leave them behind, widening or narrowing who may use it.
        if (const int e = keep_attributes(pl, fd)) {
            errno = attribute_refused(e) ? EPERM : e;
            undo(pl->folder, temp, fd);
            return nullptr;
        }
    }
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) {
        undo(pl->folder, temp, fd);
        return nullptr;
    }
    r->temp.assign(temp); // reserved: no allocation
    r->at = pl;
    r->folder = pl->folder;
    records::hold(r);
    *p = r;
    return f;
}

// Linux's fallocate, kept beyond the file's size, so that the file reads as before: the space
// is taken at once, in one piece where the file system can, and the writes into it need none
// of their own. A file system without it (EOPNOTSUPP) preallocates nothing, and nothing is
// preallocated on a tmpfs, whose writes take their memory as cheaply (there it only costs).
bool preallocate(std::FILE* f, std::uint64_t n)
{
    struct statfs fs;
    if (n > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        (::fstatfs(::fileno(f), &fs) == 0 && fs.f_type == TMPFS_MAGIC))
        return false;
    if (::fallocate(::fileno(f), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(n)) == 0)
        return true;
    trim_preallocation(f); // part of it may have been made before the failure (no space for all)
    return false;
}

// A cut to the file's own size frees what lies beyond it.
bool trim_preallocation(std::FILE* f)
{
    struct stat st;
    const int fd = ::fileno(f);
    return std::fflush(f) == 0 && ::fstat(fd, &st) == 0 && ::ftruncate(fd, st.st_size) == 0;
}

std::FILE* open_in_place(place* pl)
{
    return std::fopen(pl->path.c_str(), "w");
}

int rename_over(pending* p)
{
    // A temporary file removed meanwhile (by an ending signal whose handler came back) is no
    // text to put in place.
    if (!p->live)
        return ENOENT;
    if (::renameat(p->folder, p->temp.c_str(), p->folder, p->at->name.c_str()) != 0)
        return errno;
    p->live = 0; // the temporary file is the target now
    return 0;
}

// The room for the new text is made before the old goes: taken beyond the target's size
// (FALLOC_FL_KEEP_SIZE, so that the file reads as before, which O_TRUNC would free again), the
// text written over the old from its start, and the file cut to the new length after the last
// write. Where the room cannot be had the target keeps its text; where its file system cannot
// preallocate (EOPNOTSUPP), it is emptied first and written as it goes.
bool copy_over(pending* p)
{
    const int in = ::openat(p->folder, p->temp.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = in < 0 ? -1
                           : ::openat(p->folder, p->at->name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat st{};
    bool whole = out >= 0 && ::fstat(in, &st) == 0;
    if (whole && st.st_size > 0 && ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0) {
        const int e = errno;
        struct stat now;
        if (e == EOPNOTSUPP || e == ENOSYS || e == ENODEV || e == ESPIPE)
            whole = ::ftruncate(out, 0) == 0;
        else if (::fstat(out, &now) == 0) {
            (void)!::ftruncate(out, now.st_size); // what was made of the room goes again
            whole = false;
        } else
            whole = false;
    }
    char chunk[64 * 1024];
    for (ssize_t n; whole && (n = ::read(in, chunk, sizeof chunk)) != 0;) {
        if (n < 0) {
            whole = errno == EINTR;
            continue;
        }
        for (ssize_t done = 0; whole && done < n;) {
            const ssize_t w = ::write(out, chunk + done, static_cast<std::size_t>(n - done));
            if (w > 0)
                done += w;
            else
                whole = w < 0 && errno == EINTR;
        }
    }
    if (whole && ::ftruncate(out, st.st_size) != 0)
        whole = false;
    if (out >= 0 && ::close(out) != 0)
        whole = false;
    if (in >= 0)
        ::close(in);
    return whole;
}

void release(pending* p) noexcept
{
    records::release(p);
    drop_place(p->at);
    p->at = nullptr;
    p->folder = -1;
}

} // namespace dos::replace
