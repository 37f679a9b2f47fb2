#include "harness.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kit {

std::string program(const std::string& name)
{
    return std::string(KIT_BIN_DIR) + "/" + name;
}

namespace {

int open_or_die(const char* path, int flags)
{
    int fd = ::open(path, flags, 0644);
    if (fd < 0)
        throw std::runtime_error(std::string("cannot open ") + path + ": " + std::strerror(errno));
    return fd;
}

// The whole argument vector of c: argv when given, else the path and the arguments.
std::vector<std::string> argument_vector(const command& c)
{
    std::vector<std::string> argv = c.argv.value_or(std::vector<std::string>{c.path});
    if (!c.argv)
        argv.insert(argv.end(), c.args.begin(), c.args.end());
    return argv;
}

// The null-terminated array of pointers that execv takes, into argv.
std::vector<char*> pointers(std::vector<std::string>& argv)
{
    std::vector<char*> av;
    for (auto& a : argv)
        av.push_back(a.data());
    av.push_back(nullptr);
    return av;
}

// The user and group a command runs as when it asks to run unprivileged and the test is root.
struct identity {
    uid_t uid;
    gid_t gid;
};
std::optional<identity> lesser_identity(const command& c)
{
    if (!c.unprivileged || geteuid() != 0)
        return std::nullopt;
    const passwd* pw = getpwnam("nobody");
    if (!pw)
        throw std::runtime_error("no user nobody to run as");
    return identity{pw->pw_uid, pw->pw_gid};
}

// In the child: takes the lesser identity, moves to c's folder, sets up its environment and
// starts the program.
[[noreturn]] void exec_program(const command& c, const std::vector<char*>& av,
                               const std::optional<identity>& as)
{
    if (as && (setgroups(0, nullptr) != 0 || setgid(as->gid) != 0 || setuid(as->uid) != 0))
        _exit(126);
    if (!c.cwd.empty() && chdir(c.cwd.c_str()) != 0)
        _exit(126);
    for (const auto& e : c.env) {
        auto eq = e.find('=');
        if (eq == std::string::npos)
            unsetenv(e.c_str());
        else
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    execv(c.path.c_str(), av.data());
    _exit(127);
}

} // namespace

outcome run(const command& c)
{
    temp_dir scratch;
    const fs::path in = scratch / "stdin", out = scratch / "stdout", err = scratch / "stderr";
    write_file(in, c.input.value_or(""));
    const std::string out_path = c.stdout_to.value_or(out.string());

    std::vector<std::string> argv = argument_vector(c);
    const std::vector<char*> av = pointers(argv);
    const std::optional<identity> as = lesser_identity(c);

    int in_fd = open_or_die(c.input ? in.c_str() : "/dev/null", O_RDONLY);
    int out_fd = open_or_die(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    int err_fd = open_or_die(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC);

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        if (c.new_session)
            setsid();
        exec_program(c, av, as);
    }
    close(in_fd);
    close(out_fd);
    close(err_fd);

    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    outcome o;
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (!c.stdout_to)
        o.out = read_file(out);
    o.err = read_file(err);
    return o;
}

pty_session::pty_session(const command& c)
{
    const fs::path in = scratch_ / "stdin", out = scratch_ / "stdout", err = scratch_ / "stderr";
    write_file(in, c.input.value_or(""));
    stdout_captured_ = !c.stdout_to;
    const std::string out_path = c.stdout_to.value_or(out.string());

    std::vector<std::string> argv = argument_vector(c);
    const std::vector<char*> av = pointers(argv);

    int in_fd = open_or_die(c.input ? in.c_str() : "/dev/null", O_RDONLY | O_CLOEXEC);
    int out_fd = open_or_die(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    int err_fd = open_or_die(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    // The program waits on this pipe until its terminal's settings have been taken.
    int go[2];
    if (pipe2(go, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    const std::optional<identity> as = lesser_identity(c);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0)
        throw std::runtime_error(std::string("forkpty failed: ") + std::strerror(errno));
    if (pid_ == 0) {
        char start;
        while (read(go[0], &start, 1) < 0 && errno == EINTR) {
        }
        // Signals as a shell in a terminal window hands them to a program it starts, whatever
        // the test itself was started with (in the background, SIGINT and SIGQUIT are ignored).
        for (int sig = 1; sig < NSIG; ++sig)
            std::signal(sig, SIG_DFL);
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        exec_program(c, av, as);
    }
    close(in_fd);
    close(out_fd);
    close(err_fd);
    close(go[0]);
    char name[PATH_MAX];
    if (ptsname_r(master_, name, sizeof name) != 0 ||
        (slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0 || tcgetattr(slave_, &before_) != 0) {
        close(go[1]);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("cannot open the pseudo-terminal's slave side");
    }
    while (::write(go[1], "", 1) < 0 && errno == EINTR) {
    }
    close(go[1]);
}

pty_session::~pty_session()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (master_ >= 0)
        close(master_);
    if (slave_ >= 0)
        close(slave_);
}

void pty_session::pump(int timeout_ms)
{
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN)) {
        char chunk[4096];
        const ssize_t n = read(master_, chunk, sizeof chunk);
        if (n <= 0)
            return;
        screen_.append(chunk, static_cast<std::size_t>(n));
        timeout_ms = 0; // take what is there, without waiting again
    }
}

bool pty_session::wait_for(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto at = screen_.find(text, seen_);
        if (at != std::string::npos) {
            seen_ = at + text.size();
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pump(10);
    }
}

void pty_session::type(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("cannot type on the pseudo-terminal");
        done += static_cast<std::size_t>(n);
    }
}

void pty_session::signal(int sig)
{
    if (pid_ > 0)
        kill(pid_, sig);
}

outcome pty_session::wait(std::chrono::milliseconds timeout)
{
    outcome o;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int wstatus = 0;
    while (pid_ > 0) {
        const pid_t done = waitpid(pid_, &wstatus, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            break;
        }
        if (done < 0 && errno != EINTR)
            throw std::runtime_error("waitpid failed");
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
        }
        pump(10);
    }
    pump(0);
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (stdout_captured_)
        o.out = read_file(scratch_ / "stdout");
    o.err = read_file(scratch_ / "stderr");
    return o;
}

termios pty_session::settings() const
{
    termios t{};
    if (tcgetattr(slave_, &t) != 0)
        throw std::runtime_error("cannot read the terminal's settings");
    return t;
}

temp_dir::temp_dir()
{
    std::string tmpl = (fs::temp_directory_path() / "kit-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
    if (!f)
        throw std::runtime_error("cannot write " + p.string());
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> v;
    std::string::size_type start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        if (nl == std::string::npos) {
            v.push_back(text.substr(start));
            break;
        }
        v.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return v;
}

} // namespace kit
