// Running the kit's programs from tests: each run in a folder of its own, with its standard
// streams captured, and small helpers for the files it leaves.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <termios.h>

namespace kit {

namespace fs = std::filesystem;

// The path of a built program of the kit.
std::string program(const std::string& name);

struct command {
    std::string path;               // the program to start
    std::vector<std::string> args;  // argv[1] on
    fs::path cwd;                   // where it runs
    std::optional<std::string> input;      // standard input; /dev/null when not given
    std::optional<std::string> stdout_to;  // send standard output to this file instead of capturing it
    std::vector<std::string> env;          // "NAME=value" to set, "NAME" alone to unset
    std::optional<std::vector<std::string>> argv; // the whole argument vector, argv[0] included, when given
    bool new_session = false; // start it in a session of its own, with no controlling terminal
    // Standard input gives these bytes, then a read error (EIO): the master side of a
    // pseudo-terminal whose other side wrote them and closed. At most a few kilobytes.
    std::optional<std::string> input_then_error;
    // Bytes a file may grow to; a write beyond fails, and sends SIGXFSZ unless that is ignored.
    std::optional<long long> file_size_limit;
    std::optional<mode_t> umask;
    // Run it as the user nobody when the test runs as root (as CI does), so that file
    // permissions hold for it; a test run by another user runs it as that user
    // (unprivileged_user()).
    bool unprivileged = false;
    std::vector<int> ignored_signals; // started with these signals ignored
    // Stop the program at its first write system call (to any file, standard error too) and
    // send it this signal there; run() only. The program ends at it (or runs on) as it would at
    // that moment on its own.
    int signal_at_first_write = 0;
};

struct outcome {
    int status = -1;   // the exit status, or 128 + the signal that ended it
    std::string out;   // standard output (empty when stdout_to was given)
    std::string err;   // standard error
};

// Runs c to its end. A program is never let write a core file into its folder.
outcome run(const command& c);

// A fresh temporary folder, removed with everything in it at the end of the test.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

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
    void signal(int sig);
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
};

// The user an unprivileged run takes (nobody) when the tests run as root; none otherwise, and
// then such a run is one of the tests' own user, which is unprivileged already.
struct user_ids {
    uid_t uid;
    gid_t gid;
};
std::optional<user_ids> unprivileged_user();
// Gives p and everything below it to the unprivileged user, where there is one.
void hand_over(const fs::path& p);

std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& text);

// The lines of text, each without its line feed; a last line without one counts too.
std::vector<std::string> lines(const std::string& text);

} // namespace kit
