// The start of a program as DOS gave it: its arguments, and standard streams that pass bytes
// unchanged.
#pragma once

#include <string>
#include <vector>

namespace dos {

// Sets standard input, output and error to pass every byte as it is (on a host whose C library
// would turn a line feed into CR LF, binary mode), and returns the program's arguments,
// argv[0] included, as UTF-8: on a host whose command line is wide characters they come from
// there, so that a name outside ASCII arrives whole; elsewhere they are argv as given.
std::vector<std::string> program_start(int argc, char** argv);

} // namespace dos
