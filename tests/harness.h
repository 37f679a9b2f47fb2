// Running the kit's programs from tests: each run in a folder of its own, with its standard
// streams captured, and small helpers for the files it leaves. harness_posix.cpp starts them
// with fork and exec, harness_windows.cpp with CreateProcessW; the options marked POSIX only
// are refused on Windows. harness_posix.h has what only POSIX hosts have (pseudo-terminals,
// users).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kit {

namespace fs = std::filesystem;

// The path of a built program of the kit (with the host's suffix, ".exe" on Windows).
std::string program(const std::string& name);

struct command {
    std::string path;               // the program to start
    std::vector<std::string> args;  // argv[1] on
    fs::path cwd;                   // where it runs
    std::optional<std::string> input;      // standard input; the null device when not given
    std::optional<std::string> stdout_to;  // send standard output to this file instead of capturing it
    // Standard output a device that fails every write: the full device /dev/full on POSIX, a
    // handle open for reading only on Windows.
    bool stdout_unwritable = false;
    std::vector<std::string> env;          // "NAME=value" to set, "NAME" alone to unset
    std::optional<std::vector<std::string>> argv; // the whole argument vector, argv[0] included, when given
    bool new_session = false; // start it with no terminal: a session of its own, or no console
    // End it when it runs longer than this (status 124, as the timeout program gives).
    std::optional<std::chrono::milliseconds> time_limit;
    // POSIX only, from here on.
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
    int status = -1;   // the exit status, or 128 + the signal that ended it, or 124 past the time limit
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

// The path of a file name given as UTF-8 bytes, the same name on every host.
inline fs::path u8path(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& text);

// The lines of text, each without its line feed; a last line without one counts too.
std::vector<std::string> lines(const std::string& text);

// The worked example of pixsrc: a 20-pixel arrow with its hot spot at (9, 2) and a trailing
// empty row.
inline const std::string arrow_sbm = "9 2.................\n"
                                     ".........*..........\n"
                                     "........***.........\n"
                                     "*******************.\n"
                                     ".........*\n"
                                     "\n";

} // namespace kit
