// Replacing an output file on a POSIX host: a temporary file beside the target, renamed over it.
#include "replace.h"

#include "ending.h"
#include "temporaries.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace dos::replace {

struct pending {
    std::string temp;   // the temporary file
    std::string target; // the file it is to replace, symbolic links followed
    bool in_use = false;                 // an output holds this record
    volatile std::sig_atomic_t live = 0; // the temporary file exists and is to be removed
    pending* next = nullptr;
};

namespace {

void remove_temporary(const pending& p) noexcept
{
    ::unlink(p.temp.c_str());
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

// Six letters and digits that differ from run to run and from call to call.
std::string random_suffix()
{
    static std::uint64_t counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return suffix_from<std::string>(static_cast<std::uint64_t>(now.tv_nsec) ^
                                    (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                                    (static_cast<std::uint64_t>(::getpid()) << 40) ^
                                    (++counter * 0x9e3779b97f4a7c15u));
}

// Creates a new temporary file in the folder of target, named after it and hidden, with the
// mode a new file gets (0666 less the umask, as fopen's); -1 when the folder takes none.
int create_temporary(const std::string& target, std::string& temp)
{
    // The name is kept short, so that it fits wherever the target's own name does.
    const std::string stem = folder_of(target) + "/." + last_component(target).substr(0, 64) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = stem + random_suffix();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A stream on a new temporary file that is to replace target; when the target exists (its
// status in found), the temporary file gets its owner and mode first. Null when that cannot
// be done.
std::FILE* begin(const std::string& target, const struct stat* found, pending** p)
{
    ending_signals_held hold; // from its creation on, the temporary file is in the records
    std::string temp;
    const int fd = create_temporary(target, temp);
    if (fd < 0)
        return nullptr;
    bool ready = true;
    if (found) {
        struct stat made;
        ready = ::fstat(fd, &made) == 0;
        // A rename would give the file the writer's owner and group: keep the old ones where
        // the host allows it, and otherwise write in place.
        const bool other_owner = made.st_uid != found->st_uid || made.st_gid != found->st_gid;
        if (ready && other_owner)
            ready = ::fchown(fd, made.st_uid == found->st_uid ? static_cast<uid_t>(-1) : found->st_uid,
                             made.st_gid == found->st_gid ? static_cast<gid_t>(-1) : found->st_gid) == 0;
        // (A change of owner clears the set-user and set-group bits.)
        if (ready && (other_owner || (made.st_mode & 07777) != (found->st_mode & 07777)))
            ready = ::fchmod(fd, found->st_mode & 07777) == 0;
    }
    std::FILE* f = ready ? ::fdopen(fd, "w") : nullptr;
    if (!f) {
        ::unlink(temp.c_str());
        ::close(fd);
        return nullptr;
    }
    *p = records::take(std::move(temp), target);
    return f;
}

} // namespace

std::FILE* open(const char* path, pending** p)
{
    *p = nullptr;
    records::prepare();
    std::string target;
    struct stat st;
    bool exists;
    if (!follow_links(path, target, st, exists))
        return std::fopen(path, "w");

    if (!exists) {
        // A new file. Where no temporary file can be made, the open in place fails (or
        // succeeds) as it always did.
        if (errno == ENOENT)
            if (std::FILE* f = begin(target, nullptr, p))
                return f;
        return std::fopen(path, "w");
    }
    // Devices, FIFOs, sockets are written where they are; a directory fails to open.
    if (!S_ISREG(st.st_mode))
        return std::fopen(path, "w");

    // The target must be writable before anything is made: a rename over a read-only file
    // would defeat its protection. This open fails where fopen's would.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::fopen(path, "w");
    }
    // A file with other names would lose them to the rename: in place.
    if (st.st_nlink == 1)
        if (std::FILE* f = begin(target, &st, p)) {
            ::close(fd);
            return f;
        }

    // In place, emptied as mode "w" empties it.
    if (::fcntl(fd, F_SETFL, 0) != 0 || ::ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "w");
    if (!f)
        ::close(fd);
    return f;
}

bool commit(pending* p)
{
    ending_signals_held hold;
    // A temporary file removed meanwhile (by an ending signal whose handler came back) is no
    // text to put in place.
    bool done = p->live && ::rename(p->temp.c_str(), p->target.c_str()) == 0;
    if (done)
        p->live = 0; // the temporary file is the target now
    records::release(p);
    return done;
}

void discard(pending* p)
{
    ending_signals_held hold;
    records::release(p);
}

} // namespace dos::replace
