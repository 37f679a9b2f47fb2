// keyprobe in a real xterm, in its default settings, on a virtual X display: the keys are typed
// as X key presses (XTEST), each once its prompt has reached the terminal, so the key reports
// that keyprobe asked for are the ones xterm sends. Needs Xvfb, xterm and xdotool; skipped
// without them. Every process it starts is stopped by its id, whatever the outcome.
#include "harness.h"
#include "harness_posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

// The key names, the keys typed for each (xdotool's key names, in one call), and the code that
// the BIOS standard read gives for that key, as keyprobe records it.
const struct {
    const char* name;
    std::vector<std::string> keys;
    const char* code;
} keys_typed[] = {
    {"K_A", {"a"}, "0x61"},
    {"K_SHIFT_A", {"shift+a"}, "0x41"},
    {"K_CTRL_A", {"ctrl+a"}, "0x01"},
    {"K_ALT_A", {"alt+a"}, "0x1e00"},
    {"K_CTRL_Z", {"ctrl+z"}, "0x1a"},
    {"K_ALT_Z", {"alt+z"}, "0x2c00"},
    {"K_ALT_1", {"alt+1"}, "0x7800"},
    {"K_ALT_0", {"alt+0"}, "0x8100"},
    {"K_F1", {"F1"}, "0x3b00"},
    {"K_F4", {"F4"}, "0x3e00"},
    {"K_F5", {"F5"}, "0x3f00"},
    {"K_F10", {"F10"}, "0x4400"},
    {"K_SHIFT_F1", {"shift+F1"}, "0x5400"},
    {"K_SHIFT_F4", {"shift+F4"}, "0x5700"},
    {"K_SHIFT_F5", {"shift+F5"}, "0x5800"},
    {"K_SHIFT_F10", {"shift+F10"}, "0x5d00"},
    {"K_CTRL_F1", {"ctrl+F1"}, "0x5e00"},
    {"K_CTRL_F4", {"ctrl+F4"}, "0x6100"},
    {"K_CTRL_F5", {"ctrl+F5"}, "0x6200"},
    {"K_CTRL_F10", {"ctrl+F10"}, "0x6700"},
    {"K_ALT_F1", {"alt+F1"}, "0x6800"},
    {"K_ALT_F4", {"alt+F4"}, "0x6b00"},
    {"K_ALT_F5", {"alt+F5"}, "0x6c00"},
    {"K_ALT_F10", {"alt+F10"}, "0x7100"},
    {"K_CTRL_LEFT", {"ctrl+Left"}, "0x7300"},
    {"K_CTRL_RIGHT", {"ctrl+Right"}, "0x7400"},
    {"K_CTRL_HOME", {"ctrl+Home"}, "0x7700"},
    {"K_CTRL_END", {"ctrl+End"}, "0x7500"},
    {"K_CTRL_PGUP", {"ctrl+Prior"}, "0x8400"},
    {"K_CTRL_PGDN", {"ctrl+Next"}, "0x7600"},
    {"K_UP", {"Up"}, "0x4800"},
    {"K_INSERT", {"Insert"}, "0x5200"},
    {"K_DELETE", {"Delete"}, "0x5300"},
    {"K_ESC", {"Escape"}, "0x1b"},
    {"K_AFTER_F12", {"F12", "b"}, "0x62"}, // F12: never returned, so the next key counts
    {"K_ENTER", {"Return"}, "0x0d"},
    {"K_CTRL_ENTER", {"ctrl+Return"}, "0x0a"},
    {"K_BACKSPACE", {"BackSpace"}, "0x08"},
    {"K_CTRL_BACKSPACE", {"ctrl+BackSpace"}, "0x7f"},
    {"K_TAB", {"Tab"}, "0x09"},
    {"K_SHIFT_TAB", {"shift+Tab"}, "0xf00"},
    {"K_CTRL_MINUS", {"ctrl+minus"}, "0x1f"},
    {"K_ALT_MINUS", {"alt+minus"}, "0x8200"},
};

bool on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        if (::access((dirs.substr(at, end - at) + "/" + name).c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

// The processes the test started: each stopped by its id at the end, however the test ends.
class processes {
public:
    processes() = default;
    processes(const processes&) = delete;
    processes& operator=(const processes&) = delete;
    ~processes()
    {
        for (auto it = pids_.rbegin(); it != pids_.rend(); ++it)
            stop(*it);
    }

    // Starts argv in folder cwd with the environment changed by env ("NAME=value" to set,
    // "NAME" alone to unset), its output to out (a file), keeping keep_fd open in it.
    pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& cwd, const std::string& out, int keep_fd = -1)
    {
        std::vector<std::string> args = argv;
        std::vector<char*> av;
        for (auto& a : args)
            av.push_back(a.data());
        av.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("cannot fork");
        if (pid == 0) {
            if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
                _exit(126);
            for (const auto& e : env) {
                if (e.find('=') == std::string::npos)
                    ::unsetenv(e.c_str());
                else
                    ::putenv(const_cast<char*>(e.c_str()));
            }
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            const int null = ::open("/dev/null", O_RDONLY);
            if (fd < 0 || null < 0)
                _exit(126);
            ::dup2(null, 0);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            if (keep_fd >= 0)
                ::fcntl(keep_fd, F_SETFD, 0);
            ::execvp(av[0], av.data());
            _exit(127);
        }
        pids_.push_back(pid);
        return pid;
    }

    // Waits up to timeout for pid to end; its exit status, or -1 when it still runs.
    int wait(pid_t pid, std::chrono::milliseconds timeout)
    {
        const auto deadline = clock_type::now() + timeout;
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                forget(pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (r < 0 && errno != EINTR) {
                forget(pid);
                return -1;
            }
            if (clock_type::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(5ms);
        }
    }

    // Runs argv to its end (stopped after timeout); true when it succeeded.
    bool run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& out, std::chrono::milliseconds timeout = 10s)
    {
        const pid_t pid = start(argv, env, "", out);
        const int status = wait(pid, timeout);
        if (status < 0)
            stop(pid);
        return status == 0;
    }

private:
    void forget(pid_t pid) { std::erase(pids_, pid); }

    void stop(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        if (wait(pid, 2s) < 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            forget(pid);
        }
    }

    std::vector<pid_t> pids_;
};

// Starts Xvfb on a display number of its own choosing; the display name, e.g. ":1".
std::string start_display(processes& running, const kit::temp_dir& dir)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    running.start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24",
                   "-nolisten", "tcp"},
                  {}, dir.path().string(), (dir / "xvfb.log").string(), fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

// Waits until the file has text after offset at (moved behind it); false after timeout or
// once process pid has ended.
bool wait_in_file(const std::filesystem::path& file, const std::string& text, std::size_t& at,
                  processes& running, pid_t pid)
{
    const auto deadline = clock_type::now() + 10s;
    while (clock_type::now() < deadline) {
        const std::string now = std::filesystem::exists(file) ? kit::read_file(file) : "";
        const std::size_t found = now.find(text, at);
        if (found != std::string::npos) {
            at = found + text.size();
            return true;
        }
        if (running.wait(pid, 0ms) >= 0)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(KeyProbeInXterm, KeysTypedOnARealXterm)
{
    for (const char* tool : {"Xvfb", "xterm", "xdotool"})
        if (!on_path(tool))
            GTEST_SKIP() << "this test needs Xvfb, xterm and xdotool, and " << tool
                         << " is missing (Debian: apt-get install xvfb xterm xdotool)";

    kit::temp_dir dir;
    std::string def;
    for (const auto& k : keys_typed)
        def += std::string(k.name) + "\n";
    kit::write_file(dir / "keyname.def", def);

    processes running;
    const std::string display = start_display(running, dir);
    ASSERT_NE(display, "") << "Xvfb did not start: " << kit::read_file(dir / "xvfb.log");
    // xterm's own defaults: no resources of the user's (HOME is the test's folder); the tests'
    // own terminal descriptions, for xterm and for keyprobe in it.
    const std::vector<std::string> env = {"DISPLAY=" + display, "HOME=" + dir.path().string(),
                                          "XENVIRONMENT", "XAPPLRESDIR", "XUSERFILESEARCHPATH",
                                          "TERMINFO=" + kit::terminfo().string(), "TERMINFO_DIRS",
                                          "TERMCAP", "LC_ALL=C", "LANG", "LANGUAGE"};
    const std::string out = (dir / "tools.log").string();

    // xterm in its default settings, its log showing what keyprobe writes to it.
    const auto log = dir / "xterm.log";
    std::vector<std::string> xterm_argv = {"xterm", "-l", "-lf", log.string(), "-e"};
    for (const auto& word : kit::command_line(kit::in(dir.path(), "keyprobe")))
        xterm_argv.push_back(word);
    const pid_t xterm = running.start(xterm_argv, env, dir.path().string(), out);
    std::size_t at = 0;
    ASSERT_TRUE(wait_in_file(log, std::string("Type ") + keys_typed[0].name, at, running, xterm))
        << "no first prompt; xterm and the tools said: " << kit::read_file(out);
    at = 0;

    // No window manager: the window gets the keyboard focus from xdotool. (xdotool's --window
    // would send synthetic events, which xterm ignores.)
    const auto windows = dir / "windows";
    ASSERT_TRUE(running.run({"xdotool", "search", "--sync", "--class", "xterm"}, env,
                            windows.string()));
    const auto found = kit::lines(kit::read_file(windows));
    ASSERT_FALSE(found.empty());
    ASSERT_TRUE(running.run({"xdotool", "windowfocus", "--sync", found.back()}, env, out));

    for (const auto& k : keys_typed) {
        ASSERT_TRUE(wait_in_file(log, "Type " + std::string(k.name) + std::string(13, ' '), at,
                                 running, xterm))
            << "no prompt for " << k.name;
        std::vector<std::string> argv = {"xdotool", "key"};
        argv.insert(argv.end(), k.keys.begin(), k.keys.end());
        ASSERT_TRUE(running.run(argv, env, out)) << "xdotool could not type " << k.name;
    }
    ASSERT_EQ(running.wait(xterm, 10s), 0) << "xterm did not end after the last key";

    const auto lines = kit::lines(kit::read_file(dir / "key.h"));
    ASSERT_GT(lines.size(), 4 + std::size(keys_typed));
    for (std::size_t i = 0; i < std::size(keys_typed); ++i) {
        const std::string name = keys_typed[i].name;
        const std::string tabs(3 - name.size() / 8, '\t');
        EXPECT_EQ(lines[4 + i], "#define " + name + tabs + keys_typed[i].code);
    }
}

} // namespace
