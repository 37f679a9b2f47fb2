/*
 * Opens files through stdio and measures a regular file's length and allocated space with fstat.
 */
#include "openfile.h"

#include <sys/stat.h>

namespace dos {

std::FILE* open_file(const char* name, const char* mode)
{
    return std::fopen(name, mode);
}

file_sizes sizes_of(std::FILE* f)
{
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return {};
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Blocks here are 512-byte units, whatever st_blksize says: 8 make 4096 bytes.
    return {size, st.st_blocks < 0 ? size : static_cast<std::uint64_t>(st.st_blocks) * 512};
}

} // namespace dos
