// tty_relay: runs a program on a pseudo-terminal of its own and relays between it and the terminal
// the relay runs on, each direction delayed by the same time, as a network connection to a
// remote machine would (a terminal, ssh, and a shell on the far side). Used by the tests in real
// terminals:
//
//     tty_relay [-k] DELAY_MS FOLDER PROGRAM [ARGUMENT...]
//
// With -k the program starts only once the first key typed has come from the user's terminal:
// the keys typed ahead, before it could ask the terminal anything.
// writes into FOLDER, as it goes:
//   written every byte that the program wrote to its terminal, as soon as it wrote it;
//   shown   the same bytes as they reach the user's terminal, after the delay;
//   after   what reached the program's terminal from the user's terminal and was not read by
//           the time the program ended, and what arrived in the second after that: what the
//           shell that starts the program would read next;
//   modes   the user's terminal's answers, after that second, to the state of modes 1036 (Alt
//           as an ESC prefix), 1 (application cursor keys) and 66 (application keypad) and of
//           modifyOtherKeys, ended by its primary device attributes;
//   status  the program's exit status, written last.
// The relay ends with status 0 once status is written; 1 when it could not start the program.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct chunk {
    clock_type::time_point due;
    std::string bytes;
};

// Bytes on their way, each chunk let through once its time has come.
class delayed_line {
public:
    explicit delayed_line(std::chrono::milliseconds delay) : delay_(delay) {}
    void send(std::string_view bytes)
    {
        queue_.push_back({clock_type::now() + delay_, std::string(bytes)});
    }
    // The bytes whose time has come, taken out of the line.
    std::string arrived()
    {
        std::string out;
        while (!queue_.empty() && queue_.front().due <= clock_type::now()) {
            out += queue_.front().bytes;
            queue_.pop_front();
        }
        return out;
    }
    // Milliseconds until the next chunk is due; -1 when none is on its way.
    int wait_ms() const
    {
        if (queue_.empty())
            return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(queue_.front().due -
                                                                       clock_type::now());
        return left.count() < 0 ? 0 : static_cast<int>(left.count());
    }

private:
    std::chrono::milliseconds delay_;
    std::deque<chunk> queue_;
};

void write_all(int fd, const std::string& s)
{
    std::size_t at = 0;
    while (at < s.size()) {
        const ssize_t w = ::write(fd, s.data() + at, s.size() - at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        at += static_cast<std::size_t>(w);
    }
}

int open_log(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
}

// Reads what fd has now, without waiting; empty when nothing.
std::string read_now(int fd)
{
    std::string got;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return got;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    const bool typed_ahead = argc > 1 && std::string(argv[1]) == "-k";
    if (typed_ahead)
        --argc, ++argv;
    if (argc < 4) {
        std::fprintf(stderr, "usage: tty_relay [-k] DELAY_MS FOLDER PROGRAM [ARGUMENT...]\n");
        return 1;
    }
    const std::chrono::milliseconds delay{std::atoi(argv[1])};
    const std::string folder = argv[2];

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return 1;
    const std::string slave_name = ::ptsname(master);
    winsize size{};
    if (::ioctl(0, TIOCGWINSZ, &size) == 0)
        ::ioctl(master, TIOCSWINSZ, &size);
    // Kept open, so that what the program left unread can be read once it has ended.
    const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0)
        return 1;

    termios user_settings{};
    const bool user_tty = ::tcgetattr(0, &user_settings) == 0;
    if (user_tty) {
        termios raw = user_settings;
        ::cfmakeraw(&raw);
        ::tcsetattr(0, TCSANOW, &raw);
    }
    delayed_line to_program(delay), to_user(delay);
    if (typed_ahead) {
        char c = 0;
        while (::read(0, &c, 1) < 0 && errno == EINTR) {
        }
        to_program.send(std::string_view(&c, 1));
    }

    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        ::setsid();
        const int fd = ::open(slave_name.c_str(), O_RDWR);
        if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0)
            _exit(126);
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        if (fd > 2)
            ::close(fd);
        ::execvp(argv[3], argv + 3);
        _exit(127);
    }

    ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    const int written = open_log(folder + "/written");
    const int shown = open_log(folder + "/shown");
    const int after = open_log(folder + "/after");

    int status = -1;
    clock_type::time_point ended{};
    std::string modes;
    bool asked = false;
    for (;;) {
        if (status < 0) {
            int ws = 0;
            if (::waitpid(child, &ws, WNOHANG) == child) {
                status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
                ended = clock_type::now();
                // What the program did not read is the shell's now.
                termios raw{};
                ::tcgetattr(slave, &raw);
                ::cfmakeraw(&raw);
                ::tcsetattr(slave, TCSANOW, &raw);
                write_all(after, read_now(slave));
            }
        }
        if (status >= 0 && !asked && clock_type::now() >= ended + 1s) {
            to_user.send("\x1b[?1036$p\x1b[?1$p\x1b[?66$p\x1b[?4m\x1b[c");
            asked = true;
        }
        if (asked && modes.find('c') != std::string::npos)
            break;
        if (asked && clock_type::now() >= ended + 1s + 4 * delay + 5s)
            break; // the terminal does not answer: modes stays as far as it came

        int wait = 10;
        for (const int w : {to_program.wait_ms(), to_user.wait_ms()})
            if (w >= 0 && w < wait)
                wait = w;
        pollfd p[2] = {{0, POLLIN, 0}, {master, POLLIN, 0}};
        ::poll(p, 2, wait);

        const std::string from_user = read_now(0);
        if (!from_user.empty())
            to_program.send(from_user);
        const std::string from_program = read_now(master);
        if (!from_program.empty()) {
            write_all(written, from_program);
            to_user.send(from_program);
        }
        const std::string delivered = to_user.arrived();
        write_all(1, delivered);
        write_all(shown, delivered);
        const std::string arrived = to_program.arrived();
        if (status < 0)
            write_all(master, arrived);
        else if (!asked)
            write_all(after, arrived);
        else
            modes += arrived;
    }
    if (user_tty)
        ::tcsetattr(0, TCSANOW, &user_settings);
    const int m = open_log(folder + "/modes");
    write_all(m, modes);
    const int s = open_log(folder + "/status");
    write_all(s, std::to_string(status) + "\n");
    return 0;
}
