// --help and --version, as the host's command-line programs answer them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dos {

// What a program says about itself: its name, its synopsis (the arguments after the name) and
// its own options, each line ending in a line feed ("-i         write 16-bit words\n").
struct usage {
    const char* program;
    const char* synopsis;
    const char* options;
};

// When the sole argument (args holds argv[0] first, as dos::program_start gives them) is
// "--help" or "--version", prints the help (the synopsis, one line per option, the two options
// themselves and a pointer to the manual page) or the version (the line
// "<program> (dosgen) <version>", then the copyright, the licence and that there is no
// warranty) on standard output, and returns the exit status: 0, or 1 with
// "<program>: write error" when standard output did not take the text. Returns nothing for
// every other command line, which keeps its own meaning. Reads no file and needs no terminal.
std::optional<int> answer_help_or_version(const std::vector<std::string>& args, const usage& u);

} // namespace dos
