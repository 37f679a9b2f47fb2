#include "mapping.h"

// Files are read through the reader's buffer here: open() maps none, so a mapped_file never
// exists and the rest is never called.

namespace dos {

struct mapped_file::window {};

std::unique_ptr<mapped_file> mapped_file::open(std::FILE*)
{
    return nullptr;
}

mapped_file::~mapped_file() = default;

std::size_t mapped_file::granularity()
{
    return 65536;
}

bool mapped_file::size(std::uint64_t&) const
{
    return false;
}

const char* mapped_file::map(std::uint64_t, std::size_t)
{
    return nullptr;
}

char* mapped_file::writable()
{
    return nullptr;
}

bool mapped_file::lost() const
{
    return false;
}

} // namespace dos
