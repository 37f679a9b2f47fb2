#include "mapping.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// A page of a window that lies beyond the end of its file (the file was cut short after it
// was mapped) raises SIGBUS where it is read. The handler puts zeroed memory in place of the
// rest of that window and marks it lost; the read then goes on, and the reader takes the lost
// window for a read error. The handler finds a window by its address in a table of the windows
// mapped at the moment; a fault anywhere else goes to whatever handled SIGBUS before.

// Linux maps a window's pages at once; elsewhere they come in as they are read.
#ifndef MAP_POPULATE
#define MAP_POPULATE 0
#endif

namespace dos {

struct mapped_file::window {
    int fd = -1;
    std::atomic<bool> used{false};  // the slot belongs to an open mapped_file
    std::atomic<char*> start{nullptr};
    std::atomic<std::size_t> length{0};
    std::atomic<bool> lost{false};
};

namespace {

// One slot for each file mapped at once; a reader that finds none free reads through a buffer.
constexpr int n_windows = 16;
mapped_file::window windows[n_windows];

std::size_t page_size()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

struct sigaction previous_bus;

void on_bus(int sig, siginfo_t* info, void* context)
{
    const int saved_errno = errno;
    char* const at = static_cast<char*>(info->si_addr);
    for (mapped_file::window& w : windows) {
        char* const start = w.start.load();
        const std::size_t length = w.length.load();
        if (!start || at < start || at >= start + length)
            continue;
        const std::size_t page = static_cast<std::size_t>(at - start) / page_size() * page_size();
        if (mmap(start + page, length - page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) == MAP_FAILED)
            break; // cannot recover: as if the handler were not there
        w.lost.store(true);
        errno = saved_errno;
        return;
    }
    if ((previous_bus.sa_flags & SA_SIGINFO) && previous_bus.sa_sigaction) {
        previous_bus.sa_sigaction(sig, info, context);
    } else if (previous_bus.sa_handler != SIG_DFL && previous_bus.sa_handler != SIG_IGN) {
        previous_bus.sa_handler(sig);
    } else {
        // The default action: the fault comes again on return and ends the program.
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        sigaction(SIGBUS, &dfl, nullptr);
    }
    errno = saved_errno;
}

std::once_flag bus_handler_installed;

void install_bus_handler()
{
    struct sigaction act = {};
    act.sa_sigaction = on_bus;
    act.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&act.sa_mask);
    sigaction(SIGBUS, &act, &previous_bus);
}

} // namespace

std::unique_ptr<mapped_file> mapped_file::open(std::FILE* f)
{
    const int fd = fileno(f);
    struct stat st;
    // A regular file that says it is empty may still give text to a read (the files of /proc).
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return nullptr;
    const off_t position = ftello(f);
    if (position < 0)
        return nullptr;
    for (window& w : windows) {
        bool free = false;
        if (w.used.compare_exchange_strong(free, true)) {
            std::call_once(bus_handler_installed, install_bus_handler);
            w.fd = fd;
            w.lost.store(false);
            return std::unique_ptr<mapped_file>(new mapped_file(&w, static_cast<std::uint64_t>(position)));
        }
    }
    return nullptr;
}

mapped_file::~mapped_file()
{
    map(0, 0);
    window_->fd = -1;
    window_->used.store(false);
}

std::size_t mapped_file::granularity()
{
    return page_size();
}

bool mapped_file::size(std::uint64_t& n) const
{
    struct stat st;
    if (fstat(window_->fd, &st) != 0)
        return false;
    n = static_cast<std::uint64_t>(st.st_size);
    return true;
}

const char* mapped_file::map(std::uint64_t offset, std::size_t length)
{
    window& w = *window_;
    if (char* old = w.start.load()) {
        const std::size_t old_length = w.length.load();
        w.start.store(nullptr);
        w.length.store(0);
        munmap(old, old_length);
    }
    if (length == 0)
        return nullptr;
    // Read only at first: a private mapping that may be written would be populated with
    // copies of every page.
    void* p = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, w.fd, static_cast<off_t>(offset));
    if (p == MAP_FAILED)
        return nullptr;
    w.length.store(length);
    w.start.store(static_cast<char*>(p));
    return static_cast<char*>(p);
}

char* mapped_file::writable()
{
    char* const start = window_->start.load();
    if (!start || mprotect(start, window_->length.load(), PROT_READ | PROT_WRITE) != 0)
        return nullptr;
    return start;
}

bool mapped_file::lost() const
{
    return window_->lost.load();
}

} // namespace dos
