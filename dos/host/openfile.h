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

// What the file an open stream reads holds, as it stands: its size, and the bytes its disk holds
// of it in whole blocks (less than its size for a file with holes, which read as NULs). Both are
// 0 for anything but an ordinary file (a pipe, a terminal, a device) and where the host cannot
// tell; the stored bytes are the size where the host cannot tell them apart.
struct file_sizes {
    std::uint64_t size = 0;
    std::uint64_t stored = 0;
};
file_sizes sizes_of(std::FILE* f);

} // namespace dos
