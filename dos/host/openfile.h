// Opening files by a UTF-8 name, bytes passed unchanged.
#pragma once

#include <cstdint>
#include <cstdio>

namespace dos {

// Opens the file named by the UTF-8 text name with fopen's mode "r" or "w". The stream passes
// bytes unchanged (no line-end translation on any host; text mode as DOS reads it is
// dos::text_file's work), and the name is the same bytes on every host (wide calls where the
// host's own names are wide). Null on failure, with errno set.
std::FILE* open_file(const char* name, const char* mode);

// The size of the file an open stream reads when it is an ordinary file; 0 for anything else
// (a pipe, a terminal, a device) or when the host cannot tell.
std::uint64_t file_size(std::FILE* f);

// The bytes the disk holds of that file, in whole blocks: less than its size for a file with
// holes, which read as NULs. Its size where the host cannot tell.
std::uint64_t stored_size(std::FILE* f);

} // namespace dos
