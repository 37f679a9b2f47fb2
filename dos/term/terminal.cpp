#include "term/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// The terminfo layer defines a macro for every capability name; it comes last, and nothing
// below is named like a capability.
#include <term.h>

namespace dos {

namespace {

int tty = -1;
bool described = false;          // the terminal description was found
termios found_settings;          // as the terminal was when it was opened
volatile std::sig_atomic_t given_back = 1;

// Asks for, and gives up, unambiguous key reports (kitty keyboard protocol: push the
// disambiguate flag, pop it again).
constexpr char key_reports_on[] = "\x1b[>1u";
constexpr char key_reports_off[] = "\x1b[<u";

constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void write_all(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Only async-signal-safe calls: this also runs in the signal handler.
void give_back() noexcept
{
    if (given_back || tty < 0)
        return;
    given_back = 1;
    write_all(tty, key_reports_off, sizeof key_reports_off - 1);
    tcsetattr(tty, TCSANOW, &found_settings);
}

extern "C" void on_ending_signal(int sig)
{
    give_back();
    std::signal(sig, SIG_DFL);
    std::raise(sig); // delivered with its default action when the handler returns
}

extern "C" void at_exit()
{
    give_back();
}

void install_handlers()
{
    struct sigaction sa{};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : ending_signals)
        sigaddset(&sa.sa_mask, sig);
    for (int sig : ending_signals) {
        struct sigaction old{};
        // A signal that the program was started to ignore goes on being ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &sa, nullptr);
    }
    std::atexit(at_exit);
}

std::string collected; // what tputs hands out, one character at a time

extern "C" int collect(int c)
{
    collected += static_cast<char>(c);
    return c;
}

} // namespace

bool open_terminal()
{
    if (tty >= 0)
        return true;
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios settings;
    if (tcgetattr(fd, &settings) != 0) {
        ::close(fd);
        return false;
    }
    tty = fd;
    found_settings = settings;
    int status = 0;
    described = setupterm(nullptr, fd, &status) == 0;
    install_handlers();

    settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    given_back = 0;
    tcsetattr(fd, TCSANOW, &settings);
    terminal_write(key_reports_on);
    return true;
}

int terminal_fd()
{
    return tty;
}

void terminal_write(std::string_view text)
{
    if (tty >= 0)
        write_all(tty, text.data(), text.size());
}

std::string terminal_capability(const char* name)
{
    if (!described)
        return {};
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1))
        return {};
    return s;
}

std::string terminal_command(const char* name, int p1, int p2)
{
    const std::string s = terminal_capability(name);
    if (s.empty())
        return {};
    const char* filled = tiparm(s.c_str(), p1, p2);
    if (filled == nullptr)
        return {};
    collected.clear();
    tputs(filled, 1, collect);
    return collected;
}

void terminal_lost()
{
    give_back();
    // End as a hangup does, even where SIGHUP was ignored or blocked.
    std::signal(SIGHUP, SIG_DFL);
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &hup, nullptr);
    std::raise(SIGHUP);
    std::_Exit(128 + SIGHUP);
}

} // namespace dos
