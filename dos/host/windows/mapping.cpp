// Windows of a file on Windows: none are made; every stream is read.
#include "mapping.h"

#include <cstdint>
#include <cstdio>

namespace dos {

const char* map_window(std::FILE*, std::uint64_t, std::size_t)
{
    return nullptr;
}

void unmap_window(const char*, std::size_t) {}

bool window_lost()
{
    return false;
}

bool read_on_from(std::FILE* f, std::uint64_t at)
{
    return at <= static_cast<std::uint64_t>(INT64_MAX) && _fseeki64(f, static_cast<__int64>(at), SEEK_SET) == 0;
}

} // namespace dos
