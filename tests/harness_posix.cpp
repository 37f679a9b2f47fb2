// The POSIX back end of the harness: programs started with fork and exec, and on a
// pseudo-terminal.
#include "harness.h"
#include "harness_config.h"
#include "harness_posix.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <grp.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sstream>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kit {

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

// The user and group a command runs as: the unprivileged user when it asks for one and there
// is one. Found before the fork, so that the child has nothing to look up.
std::optional<user_ids> identity_for(const command& c)
{
    return c.unprivileged ? unprivileged_user() : std::nullopt;
}

// In the child: writes why the program was not started to report and ends. A successful exec
// closes report unwritten (it is close-on-exec), so the parent learns either way. Only calls
// that a child of a process with threads may make.
[[noreturn]] void not_started(int report, const char* what)
{
    const char* why = std::strerror(errno);
    (void)!::write(report, what, std::strlen(what));
    (void)!::write(report, ": ", 2);
    (void)!::write(report, why, std::strlen(why));
    _exit(126);
}

// The environment every run starts from: nothing of the user's or the machine's that could
// change what a program does (see run() in harness.h).
void isolate(const std::string& home)
{
    setenv("HOME", home.c_str(), 1);
    setenv("TERMINFO", DOSGEN_TERMINFO, 1);
    unsetenv("TERMINFO_DIRS");
    unsetenv("TERMCAP");
    setenv("LC_ALL", "C", 1);
    unsetenv("LANG");
    unsetenv("LANGUAGE");
    setenv("TZ", "UTC0", 1);
}

// In the child: sets the limits and mask of c, takes the identity as, moves to c's folder, sets
// up its environment (home its HOME) and starts the program, from the file path; what fails
// before the program runs is told through report.
[[noreturn]] void exec_program(const command& c, const std::string& path, const std::vector<char*>& av,
                               const std::optional<user_ids>& as, const std::string& home,
                               std::optional<long long> address_space, int report)
{
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (c.file_size_limit) {
        const rlimit limit{static_cast<rlim_t>(*c.file_size_limit), static_cast<rlim_t>(*c.file_size_limit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            not_started(report, "cannot set the file size limit");
    }
    if (address_space) {
        const rlimit limit{static_cast<rlim_t>(*address_space), static_cast<rlim_t>(*address_space)};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            not_started(report, "cannot set the memory limit");
    }
    if (c.open_files_limit) {
        const rlimit limit{static_cast<rlim_t>(*c.open_files_limit), static_cast<rlim_t>(*c.open_files_limit)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            not_started(report, "cannot set the limit of descriptors");
    }
    if (c.umask)
        ::umask(*c.umask);
    for (int sig : c.ignored_signals)
        std::signal(sig, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int sig : c.blocked_signals)
        sigaddset(&blocked, sig);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    if (as && (setgroups(0, nullptr) != 0 || setgid(as->gid) != 0 || setuid(as->uid) != 0))
        not_started(report, "cannot take the unprivileged user");
    if ((c.signal_at_first_write || c.at_first_write) && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        not_started(report, "the program cannot be traced here (ptrace refused)");
    if (!c.cwd.empty() && chdir(c.cwd.c_str()) != 0)
        not_started(report, "cannot change into its folder");
    isolate(home);
    for (const auto& e : c.env) {
        auto eq = e.find('=');
        if (eq == std::string::npos)
            unsetenv(e.c_str());
        else
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    // The program starts with its standard streams alone, whatever the test holds open (the
    // report pipe closes at the exec).
    if (report > 3)
        ::close_range(3, static_cast<unsigned>(report) - 1, 0);
    ::close_range(static_cast<unsigned>(report) + 1, ~0u, 0);
    execv(path.c_str(), av.data());
    not_started(report, "exec failed");
}

// The pipe a child tells through why it did not start: {read end, write end}, both close-on-exec.
std::array<int, 2> report_pipe()
{
    std::array<int, 2> fds{};
    if (pipe2(fds.data(), O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe failed: ") + std::strerror(errno));
    return fds;
}

// In the parent, once the child has been let go: throws with the child's reason when it did
// not start the program (after reaping it). Closes the read end.
void started_or_throw(int report, pid_t pid, const command& c)
{
    std::string why;
    char chunk[256];
    for (;;) {
        const ssize_t n = ::read(report, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        why.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(report);
    if (why.empty())
        return;
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw std::runtime_error("the harness could not run " + c.path + ": " + why);
}

// The file to exec and the whole argument vector of c: under the build's emulator, when c is
// built for the target, the emulator with the program and its arguments (qemu-user is given
// argv[0] with -0).
std::vector<std::string> exec_vector(const command& c, const std::string& start_path, std::string& exec_path)
{
    std::vector<std::string> argv = argument_vector(c);
    exec_path = start_path;
    if (!c.for_target || emulator().empty())
        return argv;
    if (const auto why = cannot_run(c))
        throw std::runtime_error("the harness cannot run " + c.path + " here: " + *why);
    std::vector<std::string> v = emulator();
    if (fs::path(v.front()).filename().string().starts_with("qemu-"))
        v.insert(v.end(), {"-0", argv.front()});
    v.push_back(start_path);
    v.insert(v.end(), argv.begin() + 1, argv.end());
    exec_path = v.front();
    return v;
}

// The file an unprivileged run starts c.path from: a copy in scratch that the user may run,
// wherever the build lies (a checkout in root's home is closed to others). argv[0] stays c.path.
std::string startable(const command& c, const temp_dir& scratch)
{
    if (!c.unprivileged || !unprivileged_user())
        return c.path;
    using fs::perms;
    fs::permissions(scratch.path(), perms::owner_all | perms::group_exec | perms::others_exec);
    const fs::path copy = scratch / fs::path(c.path).filename();
    fs::copy_file(c.path, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                              perms::others_exec);
    return copy.string();
}

// The master side of a pseudo-terminal whose slave side has written text and closed: reading
// it gives the text, then EIO.
int input_then_error(const std::string& text)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal for the input");
    const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    termios t;
    if (slave < 0 || tcgetattr(slave, &t) != 0)
        throw std::runtime_error("cannot open the pseudo-terminal's slave side");
    cfmakeraw(&t); // the bytes as written, no line-end translation
    if (tcsetattr(slave, TCSANOW, &t) != 0 ||
        ::write(slave, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write the input");
    ::close(slave);
    return master;
}

bool is_write(std::uint64_t nr)
{
    return nr == SYS_write || nr == SYS_writev || nr == SYS_pwrite64 || nr == SYS_pwritev;
}

bool is_mode_change(std::uint64_t nr)
{
    return nr == SYS_fchmod || nr == SYS_fchmodat || nr == SYS_fchown || nr == SYS_fchownat
#ifdef SYS_chmod
           || nr == SYS_chmod || nr == SYS_chown || nr == SYS_lchown
#endif
        ;
}

// The child, traced since its exec, runs to its first write (or change of mode, with
// mode_changes), where there runs (when given), it is sent sig (when not 0) and let go.
void stop_at_first_write(pid_t pid, int sig, bool mode_changes, const std::function<void()>& there)
{
    int wstatus = 0;
    pid_t got;
    while ((got = waitpid(pid, &wstatus, 0)) < 0 && errno == EINTR) {
    }
    if (got != pid)
        throw std::runtime_error(std::string("the traced program is lost: ") + std::strerror(errno));
    if (!WIFSTOPPED(wstatus)) // it stops after its exec, before anything of its own
        throw std::runtime_error("the traced program ended before it was let go");
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int pass_on = 0; // a signal of its own, handed on when it goes on
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on) != 0)
            return;
        pass_on = 0;
        if (waitpid(pid, &wstatus, __WALL) != pid || !WIFSTOPPED(wstatus))
            throw std::runtime_error("the program ended without writing");
        if (WSTOPSIG(wstatus) != (SIGTRAP | 0x80)) {
            pass_on = WSTOPSIG(wstatus);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0)
            throw std::runtime_error("cannot read the program's system call");
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY &&
            (is_write(info.entry.nr) || (mode_changes && is_mode_change(info.entry.nr)))) {
            if (there)
                there();
            if (sig)
                kill(pid, sig);
            ptrace(PTRACE_DETACH, pid, nullptr, 0);
            return;
        }
    }
}

} // namespace

std::vector<std::string> command_line(const command& c)
{
    std::string exec_path;
    return exec_vector(c, c.path, exec_path);
}

std::string in_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path p = fs::path(dir.empty() ? "." : dir) / name;
        if (::access(p.c_str(), X_OK) == 0)
            return p.string();
    }
    return "";
}

background::~background()
{
    while (!pids_.empty()) // the last started first; stop() forgets each
        stop(pids_.back());
}

pid_t background::start(const command& c, const fs::path& log, int keep_fd)
{
    std::string exec_path;
    std::vector<std::string> argv = exec_vector(c, c.path, exec_path);
    std::vector<char*> av = pointers(argv);
    std::vector<std::string> env = c.env;
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        for (auto& e : env) {
            if (e.find('=') == std::string::npos)
                ::unsetenv(e.c_str());
            else
                ::putenv(e.data());
        }
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int null = ::open("/dev/null", O_RDONLY);
        if (out < 0 || null < 0 || (!c.cwd.empty() && ::chdir(c.cwd.c_str()) != 0))
            _exit(126);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (keep_fd >= 0)
            ::fcntl(keep_fd, F_SETFD, 0);
        ::execv(exec_path.c_str(), av.data());
        _exit(127);
    }
    pids_.push_back(pid);
    return pid;
}

int background::wait(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            std::erase(pids_, pid);
            if (r == pid && WIFEXITED(status))
                return WEXITSTATUS(status);
            return r == pid && WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 128;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool background::run(const command& c, const fs::path& log, std::chrono::milliseconds timeout)
{
    const pid_t pid = start(c, log);
    const int status = wait(pid, timeout);
    if (status < 0)
        stop(pid);
    return status == 0;
}

void background::stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    if (wait(pid, std::chrono::seconds(2)) < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::erase(pids_, pid);
    }
}

std::string start_display(background& running, const fs::path& dir)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    running.start(in(dir, in_path("Xvfb"), {"-displayfd", std::to_string(fds[1]), "-screen", "0",
                                            "800x600x24", "-nolisten", "tcp", "-noreset"}),
                  dir / "xvfb.log", fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

bool wait_in_file(const fs::path& file, const std::string& text, std::size_t& at, background& running,
                  pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string now = fs::exists(file) ? read_file(file) : "";
        const std::size_t found = now.find(text, at);
        if (found != std::string::npos) {
            at = found + text.size();
            return true;
        }
        if (running.wait(pid, std::chrono::milliseconds(0)) >= 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

fs::path terminfo()
{
    return DOSGEN_TERMINFO;
}

std::optional<user_ids> unprivileged_user()
{
    if (geteuid() != 0)
        return std::nullopt;
    const passwd* pw = getpwnam("nobody");
    if (!pw)
        throw std::runtime_error("no user nobody to run unprivileged");
    return user_ids{pw->pw_uid, pw->pw_gid};
}

void hand_over(const fs::path& p)
{
    const auto user = unprivileged_user();
    if (!user)
        return;
    auto give = [&](const fs::path& q) {
        if (lchown(q.c_str(), user->uid, user->gid) != 0)
            throw std::runtime_error("cannot hand over " + q.string());
    };
    give(p);
    if (fs::is_directory(fs::symlink_status(p)))
        for (const auto& e : fs::recursive_directory_iterator(p))
            give(e.path());
}

namespace {

// Runs c with at most address_space bytes of address space, when given.
outcome run_within(const command& c, std::optional<long long> address_space)
{
    temp_dir scratch;
    const fs::path in = scratch / "stdin", out = scratch / "stdout", err = scratch / "stderr";
    const fs::path home = scratch / "home";
    fs::create_directory(home);
    write_file(in, c.input.value_or(""));
    const std::string out_path = c.stdout_to.value_or(out.string());

    const std::optional<user_ids> as = identity_for(c);
    std::string exec_path;
    std::vector<std::string> argv = exec_vector(c, startable(c, scratch), exec_path);
    const std::vector<char*> av = pointers(argv);

    int in_fd = c.input_then_error ? input_then_error(*c.input_then_error)
                                   : open_or_die(c.input ? in.c_str() : "/dev/null", O_RDONLY);
    int out_fd = c.stdout_unwritable ? open_or_die("/dev/full", O_WRONLY)
                                     : open_or_die(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    int err_fd = open_or_die(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    const auto report = report_pipe();

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (pid == 0) {
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        if (c.new_session)
            setsid();
        exec_program(c, exec_path, av, as, home.string(), address_space, report[1]);
    }
    close(in_fd);
    close(out_fd);
    close(err_fd);
    close(report[1]);
    started_or_throw(report[0], pid, c);
    if (c.signal_at_first_write || c.at_first_write)
        stop_at_first_write(pid, c.signal_at_first_write, c.mode_changes_count, c.at_first_write);

    int wstatus = 0;
    bool too_long = false;
    const auto deadline = std::chrono::steady_clock::now() + c.time_limit.value_or(std::chrono::milliseconds(0));
    for (;;) {
        const pid_t done = waitpid(pid, &wstatus, c.time_limit ? WNOHANG : 0);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            throw std::runtime_error("the harness lost " + c.path + " before its end (waitpid: " +
                                     std::strerror(errno) + ")");
        if (done == 0 && std::chrono::steady_clock::now() >= deadline && !too_long) {
            too_long = true;
            kill(pid, SIGKILL);
        } else if (done == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    outcome o;
    o.status = too_long ? 124 : WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (!c.stdout_to && !c.stdout_unwritable)
        o.out = read_file(out);
    o.err = read_file(err);
    return o;
}

// The limit of the address space that c's memory_limit makes, when it has one and can be run.
std::optional<long long> address_space_of(const command& c)
{
    if (!c.memory_limit || cannot_run(c))
        return std::nullopt;
    return start_address_space(c.path) + *c.memory_limit;
}

} // namespace

outcome run(const command& c)
{
    return run_within(c, address_space_of(c));
}

long long start_address_space(const std::string& path)
{
    static std::mutex lock;
    static std::map<std::string, long long> known;
    const std::lock_guard<std::mutex> hold(lock);
    if (const auto it = known.find(path); it != known.end())
        return it->second;
    command c;
    c.path = path;
    c.for_target = true;
    c.args = {"--version"};
    const auto starts = [&](long long bytes) {
        try {
            return run_within(c, bytes).status == 0;
        } catch (const std::runtime_error&) { // the exec itself failed for want of room
            return false;
        }
    };
    long long fails = 0, works = 64ll << 20;
    while (!starts(works)) {
        fails = works;
        works *= 2;
        if (works > (16ll << 30))
            throw std::runtime_error(path + " --version fails under any limit of the address space");
    }
    constexpr long long page = 4096;
    while (works - fails > page) {
        const long long mid = fails + (works - fails) / 2 / page * page;
        (starts(mid) ? works : fails) = mid;
    }
    known[path] = works;
    return works;
}

// In the child that leads the pseudo-terminal's session: goes on as the program, in a process
// group of its own that has the terminal, while this process stays its parent, as a shell with
// job control runs a job in the foreground. The parent waits for the job's end and ends alike
// (a stop it leaves to whoever continues the job, the terminal still the job's); so the job is
// stopped by a stop signal, which the system drops for a group with no parent in its session.
void run_as_job(int report)
{
    const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    const pid_t job = fork();
    if (job < 0 || terminal < 0)
        not_started(report, "cannot start the job");
    if (job == 0) {
        setpgid(0, 0);
        std::signal(SIGTTOU, SIG_IGN); // the group is not yet the terminal's
        tcsetpgrp(terminal, getpid());
        std::signal(SIGTTOU, SIG_DFL);
        close(terminal);
        return;
    }
    close(report);
    setpgid(job, job);
    int wstatus = 0;
    while (waitpid(job, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(wstatus)) {
        std::signal(WTERMSIG(wstatus), SIG_DFL);
        kill(getpid(), WTERMSIG(wstatus));
    }
    _exit(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128);
}

pty_session::pty_session(const command& c)
{
    const fs::path in = scratch_ / "stdin", out = scratch_ / "stdout", err = scratch_ / "stderr";
    const fs::path home = scratch_ / "home";
    fs::create_directory(home);
    write_file(in, c.input.value_or(""));
    stdout_captured_ = !c.stdout_to;
    as_job_ = c.as_job;
    const std::string out_path = c.stdout_to.value_or(out.string());
    if (c.signal_at_first_write || c.at_first_write)
        throw std::logic_error("signal_at_first_write and at_first_write are options of run() alone");

    const std::optional<user_ids> as = identity_for(c);
    const std::optional<long long> address_space = address_space_of(c);
    std::string exec_path;
    std::vector<std::string> argv = exec_vector(c, startable(c, scratch_), exec_path);
    const std::vector<char*> av = pointers(argv);

    int in_fd = open_or_die(c.input ? in.c_str() : "/dev/null", O_RDONLY | O_CLOEXEC);
    int out_fd = open_or_die(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    int err_fd = open_or_die(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    // The program waits on this pipe until its terminal's settings have been taken.
    int go[2];
    if (pipe2(go, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const auto report = report_pipe();

    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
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
        if (c.as_job)
            run_as_job(report[1]);
        exec_program(c, exec_path, av, as, home.string(), address_space, report[1]);
    }
    close(in_fd);
    close(out_fd);
    close(err_fd);
    close(go[0]);
    close(report[1]);
    char name[PATH_MAX];
    if (ptsname_r(master_, name, sizeof name) != 0 ||
        (slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0 || tcgetattr(slave_, &before_) != 0) {
        close(go[1]);
        close(report[0]);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("cannot open the pseudo-terminal's slave side");
    }
    while (::write(go[1], "", 1) < 0 && errno == EINTR) {
    }
    close(go[1]);
    try {
        started_or_throw(report[0], pid_, c);
    } catch (...) {
        close(master_);
        close(slave_);
        throw;
    }
}

pty_session::~pty_session()
{
    if (pid_ > 0) {
        if (const pid_t job = as_job_ ? tcgetpgrp(master_) : -1; job > 0 && job != pid_)
            kill(-job, SIGKILL);
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (master_ >= 0)
        close(master_);
    if (slave_ >= 0)
        close(slave_);
}

void pty_session::hang_up()
{
    if (master_ >= 0)
        close(master_);
    master_ = -1;
}

void pty_session::pump(int timeout_ms)
{
    if (master_ < 0) { // hung up: nothing more comes
        usleep(static_cast<useconds_t>(timeout_ms) * 1000);
        return;
    }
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
    if (pid_ <= 0)
        return;
    // A job: its group, which has the terminal (the master side tells which it is).
    const pid_t job = as_job_ ? tcgetpgrp(master_) : -1;
    if (job > 0)
        kill(-job, sig);
    else
        kill(pid_, sig);
}

bool pty_session::job_stopped(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The state follows the command's name, in parentheses, in /proc/<pid>/stat.
        const pid_t job = as_job_ && master_ >= 0 ? tcgetpgrp(master_) : -1;
        std::string stat;
        if (job > 0) {
            try {
                stat = read_file("/proc/" + std::to_string(job) + "/stat");
            } catch (const std::exception&) {
            }
        }
        const auto name_end = stat.rfind(')');
        if (name_end != std::string::npos && stat.compare(name_end, 3, ") T") == 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pump(10);
    }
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

} // namespace kit
