// Running the kit's programs from tests: each run in a folder of its own, with its standard
// streams captured, and small helpers for the files it leaves.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
};

struct outcome {
    int status = -1;   // the exit status, or 128 + the signal that ended it
    std::string out;   // standard output (empty when stdout_to was given)
    std::string err;   // standard error
};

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

std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& text);

// The lines of text, each without its line feed; a last line without one counts too.
std::vector<std::string> lines(const std::string& text);

} // namespace kit
