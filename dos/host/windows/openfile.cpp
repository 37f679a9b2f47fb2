#include "openfile.h"
#include "utf8.h"

#include <string>

namespace dos {

// Always binary: the C library's text mode would write CR LF and keep a lone CR.
std::FILE* open_file(const char* name, const char* mode)
{
    const std::wstring wide_mode = windows::widen(std::string(mode) + "b");
    return _wfopen(windows::widen(name).c_str(), wide_mode.c_str());
}

} // namespace dos
