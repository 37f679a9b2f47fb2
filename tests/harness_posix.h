// What the harness has on POSIX hosts alone: programs run on a pseudo-terminal or in the
// background (an X server on a virtual display among them), and the user an unprivileged run
// takes.
#pragma once

#include "harness.h"

#include <sys/types.h>
#include <termios.h>

namespace kit {

// A program run on a pseudo-terminal of its own, as in a terminal window: the terminal is its
// controlling terminal (/dev/tty), while its standard streams are as run() sets them (input
// from c.input or /dev/null, output and error captured). Collects what the terminal's screen
// receives, and types keys on its keyboard.
class pty_session {
public:
    explicit pty_session(const command& c);
    ~pty_session(); // ends the program if it still runs
    pty_session(const pty_session&) = delete;
    pty_session& operator=(const pty_session&) = delete;

    // Waits until the screen has received text after the place where the last successful wait
    // found its text; false when it has not within the timeout.
    bool wait_for(const std::string& text,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Sends bytes as the terminal sends the keys typed on it.
    void type(const std::string& bytes);
    // Sends sig to the program (for a command as_job, to its process group).
    void signal(int sig);
    // For a command as_job: waits until the job is stopped; false when it is not within the
    // timeout.
    bool job_stopped(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Closes the terminal's master side, as a terminal window that is closed does: the program
    // gets its hangup.
    void hang_up();
    // Waits for the program to end (killing it after the timeout) and returns what run() does.
    outcome wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Everything the screen has received so far.
    const std::string& screen() const { return screen_; }
    // The terminal's settings now, and as they were before the program started.
    termios settings() const;
    const termios& settings_before() const { return before_; }

private:
    void pump(int timeout_ms);

    temp_dir scratch_;
    int master_ = -1;
    int slave_ = -1; // kept open to read the settings, also after the program has ended
    pid_t pid_ = -1;
    termios before_{};
    std::string screen_;
    std::string::size_type seen_ = 0;
    bool stdout_captured_ = true;
    bool as_job_ = false;
};

// The argument vector that starts c as run() starts it, its first element the file to start:
// through the build's emulator when c is built for the target. For a program started by
// another, such as a terminal emulator's -e.
std::vector<std::string> command_line(const command& c);

// The address space that the program at path takes to start: the least limit of it (RLIMIT_AS,
// as memory_limit sets) under which the program answers --version, which takes its image, the
// shared libraries it is linked with, its stack and its first buffers. Found by bisection, once
// for each program.
long long start_address_space(const std::string& path);

// A program found in PATH, as the shell would find it; empty when there is none.
std::string in_path(const std::string& name);

// Programs run in the background while a test drives them (an X server, terminals, DOSBox),
// each stopped by its id when this goes, whatever the outcome of the test.
class background {
public:
    background() = default;
    ~background();
    background(const background&) = delete;
    background& operator=(const background&) = delete;

    // Starts c as command_line(c) says, in c.cwd with c.env's changes to the test's own
    // environment (none of run()'s isolation, nothing else of c counts), its output and errors
    // appended to the file log, keeping keep_fd open in it.
    pid_t start(const command& c, const fs::path& log, int keep_fd = -1);
    // Waits up to timeout for pid to end: its exit status (128 + the signal that ended it, 128
    // when it cannot be waited for), or -1 while it runs.
    int wait(pid_t pid, std::chrono::milliseconds timeout);
    // Runs c to its end as start() does, stopped after timeout; true when it succeeded.
    bool run(const command& c, const fs::path& log,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    void stop(pid_t pid);

    std::vector<pid_t> pids_;
};

// Starts Xvfb in running on a display number of its own choosing, in dir and its log
// dir/xvfb.log; the display name (":1"), empty when it did not start. It keeps running as it is
// when its last client goes (-noreset): a server that resets then refuses the next one for a
// moment.
std::string start_display(background& running, const fs::path& dir);

// Waits until file holds text after offset at (then moved behind it); false after 10 seconds
// or once process pid of running has ended.
bool wait_in_file(const fs::path& file, const std::string& text, std::size_t& at, background& running,
                  pid_t pid);

// The folder of the tests' own terminal descriptions, which every run has as its TERMINFO.
fs::path terminfo();

// The user an unprivileged run takes (nobody) when the tests run as root; none otherwise, and
// then such a run is one of the tests' own user, which is unprivileged already.
struct user_ids {
    uid_t uid;
    gid_t gid;
};
std::optional<user_ids> unprivileged_user();
// Gives p and everything below it to the unprivileged user, where there is one.
void hand_over(const fs::path& p);

} // namespace kit
