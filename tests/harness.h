// Running the kit's programs from tests: each run in a folder of its own, with its standard
// streams captured, and small helpers for the files it leaves. harness_posix.cpp starts them
// with fork and exec, harness_windows.cpp with CreateProcessW; the options marked POSIX only
// are refused on Windows. harness_posix.h has what only POSIX hosts have (pseudo-terminals,
// users).
//
// A run that did not happen never becomes a status: a program that cannot be started, a trace
// that is refused or a child lost before its end throws std::runtime_error with the reason, and
// the test fails with it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kit {

namespace fs = std::filesystem;

// Whether the tests and the programs are built under AddressSanitizer, which takes the signals of
// faults (SIGSEGV, SIGBUS) for reports of its own.
constexpr bool sanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// The path of a built program of the kit (with the host's suffix, ".exe" on Windows).
std::string program(const std::string& name);

// The programs of the kit.
inline const std::vector<std::string> all_programs = {"pixsrc",   "pixrules", "keyprobe", "keytab",
                                                      "slopetab", "barbtab",  "stampgen", "pixdraw",
                                                      "pixview"};

struct command {
    std::string path;               // the program to start
    // Built for the target: started through the build's emulator, where it has one (emulator()).
    bool for_target = false;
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
    // Bytes of address space it may take beyond what the same program takes to start
    // (start_address_space() in harness_posix.h); an allocation beyond fails. A limit so set
    // means the same whether the program is linked statically or with shared libraries.
    std::optional<long long> memory_limit;
    // Descriptors it may hold open, its standard streams included; an open beyond fails.
    std::optional<int> open_files_limit;
    std::optional<mode_t> umask;
    // Run it as the user nobody when the test runs as root (as CI does), so that file
    // permissions hold for it; a test run by another user runs it as that user
    // (unprivileged_user()).
    bool unprivileged = false;
    std::vector<int> ignored_signals; // started with these signals ignored
    std::vector<int> blocked_signals; // started with these signals blocked
    // Stop the program at its first write system call (to any file, standard error too) and
    // send it this signal there; run() only. The program ends at it (or runs on) as it would at
    // that moment on its own.
    int signal_at_first_write = 0;
    // Stop the program at its first write system call as above and run this there, before the
    // signal (if any) is sent; run() only.
    std::function<void()> at_first_write;
    // With signal_at_first_write or at_first_write: a change of a file's mode or owner (chmod,
    // chown and their kin) counts as a write, so the program stops before the first of them.
    bool mode_changes_count = false;
    // pty_session only: run it as a shell with job control runs a job, in a process group of
    // its own that has the terminal, its parent in the terminal's session; so a stop signal
    // (SIGTSTP) stops it, which the system drops otherwise.
    bool as_job = false;
};

struct outcome {
    int status = -1;   // the exit status, or 128 + the signal that ended it, or 124 past the time limit
    std::string out;   // standard output (empty when stdout_to was given)
    std::string err;   // standard error
};

// The folder another build (make, CMake) is given the kit's programs in: where they are built,
// or, where they run under an emulator, a folder of scripts of the same names that start each
// through it.
std::string programs_for_builds();

// The command that runs program in dir with args and the changes env to its environment: a
// program of the kit by its name ("pixsrc"), which is built for the target; any other program
// by its path (it holds a slash), which is the build machine's.
command in(const fs::path& dir, const std::string& program, std::vector<std::string> args = {},
           std::vector<std::string> env = {});

// Runs c to its end. A program is never let write a core file into its folder. Every run on a
// POSIX host starts with HOME an empty folder of its own, TERMINFO the tests' own terminal
// descriptions (tests/terminfo) and TERMINFO_DIRS and TERMCAP unset, LC_ALL=C and TZ=UTC0,
// before c.env: nothing of the user's dot-files, the machine's terminal database, locale or
// time zone reaches a test.
outcome run(const command& c);

// The command of the emulator that runs the programs built for the target (qemu-user for a
// cross build), empty where they run as they are.
const std::vector<std::string>& emulator();

// What c asks for that this build cannot give, as a reason to skip with; nothing when it can be
// run. Under an emulator a program's own system calls cannot be traced (signal_at_first_write)
// and its argument vector has at least its own name (argv given empty). run() throws with the
// same reason when asked for it anyway.
std::optional<std::string> cannot_run(const command& c);

// Bytes as text that shows them: every control byte but the line feed, DEL and the bytes beyond
// ASCII as \t, \r or \x1b, a backslash doubled. What a program sends to its terminal goes into
// a failure message through this, so that the terminal showing the message never receives the
// queries and modes meant for another.
std::string printable(const std::string& bytes);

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
