#include "openfile.h"

#include <sys/stat.h>

namespace dos {

std::FILE* open_file(const char* name, const char* mode)
{
    return std::fopen(name, mode);
}

std::uint64_t file_size(std::FILE* f)
{
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t stored_size(std::FILE* f)
{
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0 || st.st_blocks < 0)
        return file_size(f);
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

} // namespace dos
