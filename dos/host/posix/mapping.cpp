// Windows of a file on a POSIX host: mmap, and a handler for the SIGBUS that a read of a page
// the file no longer holds raises, which puts zeros in the rest of the window and notes the loss.
#include "mapping.h"

#include <atomic>
#include <cstdint>
#include <csignal>
#include <limits>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace dos {

namespace {

// The window being read, for the handler: where it is, its size, its file and where it begins
// in the file.
std::atomic<char*> window_start{nullptr};
std::atomic<std::size_t> window_size{0};
std::atomic<int> window_file{-1};
std::atomic<std::uint64_t> window_at{0};
volatile std::sig_atomic_t lost = 0;
std::size_t page_size = 0;
struct sigaction before; // what SIGBUS did before the handler was put in place

// The first byte of the window that its file no longer holds, from the page that it lies in;
// null when the file still holds the whole window.
char* lost_from(char* start, std::size_t n)
{
    struct stat st;
    if (::fstat(window_file.load(), &st) != 0 || st.st_size < 0)
        return nullptr;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size), at = window_at.load();
    if (size >= at + n)
        return nullptr;
    return start + (size <= at ? 0 : static_cast<std::size_t>(size - at) & ~(page_size - 1));
}

// A read of the window that the file cannot give: the page it failed on, or (where the host
// tells an address outside the window, as some emulators do) the first page the file no longer
// holds, and the rest of the window become zeros.
extern "C" void on_bus_error(int sig, siginfo_t* info, void*)
{
    char* const start = window_start.load();
    const std::size_t n = window_size.load();
    char* const at = static_cast<char*>(info->si_addr);
    char* from = nullptr;
    if (start && at >= start && at < start + n)
        from = start + (static_cast<std::size_t>(at - start) & ~(page_size - 1));
    else if (start && !lost) // once only: what faults after that is not the window's
        from = lost_from(start, n);
    if (from && ::mmap(from, static_cast<std::size_t>(start + n - from), PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
        lost = 1;
        return; // the read is made again, of zeros
    }
    // Not a window's: as before (the read faults again, and the program ends as it would have).
    ::sigaction(sig, &before, nullptr);
}

bool handler_in_place()
{
    static const bool in_place = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page <= 0)
            return false;
        page_size = static_cast<std::size_t>(page);
        struct sigaction sa{};
        sa.sa_sigaction = on_bus_error;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        return ::sigaction(SIGBUS, nullptr, &before) == 0 && before.sa_handler != SIG_IGN &&
               ::sigaction(SIGBUS, &sa, nullptr) == 0;
    }();
    return in_place;
}

} // namespace

const char* map_window(std::FILE* f, std::uint64_t at, std::size_t n)
{
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) || window_start.load() ||
        !handler_in_place())
        return nullptr;
    void* const p = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE, ::fileno(f), static_cast<off_t>(at));
    if (p == MAP_FAILED)
        return nullptr;
    lost = 0;
    window_size.store(n);
    window_file.store(::fileno(f));
    window_at.store(at);
    window_start.store(static_cast<char*>(p));
    return static_cast<const char*>(p);
}

void unmap_window(const char* window, std::size_t n)
{
    window_start.store(nullptr);
    ::munmap(const_cast<char*>(window), n);
}

bool window_lost()
{
    return lost != 0;
}

bool read_on_from(std::FILE* f, std::uint64_t at)
{
    return at <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
           ::fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0;
}

} // namespace dos
