#include "openfile.h"

namespace dos {

std::FILE* open_file(const char* name, const char* mode)
{
    return std::fopen(name, mode);
}

} // namespace dos
