#include "program.h"

namespace dos {

// Standard streams already pass bytes unchanged here, and arguments are bytes.
std::vector<std::string> program_start(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace dos
