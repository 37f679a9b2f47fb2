#include "output.h"

namespace dos {

bool close_output(std::FILE* f)
{
    const bool write_failed = std::ferror(f) != 0;
    return std::fclose(f) == 0 && !write_failed;
}

} // namespace dos
