#include "openfile.h"
#include "utf8.h"

#include <string>
#include <sys/stat.h>

namespace dos {

// Always binary: the C library's text mode would write CR LF and keep a lone CR.
std::FILE* open_file(const char* name, const char* mode)
{
    const std::wstring wide_mode = windows::widen(std::string(mode) + "b");
    return _wfopen(windows::widen(name).c_str(), wide_mode.c_str());
}

// Holes are not told apart here.
file_sizes sizes_of(std::FILE* f)
{
    struct _stat64 st;
    if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG || st.st_size < 0)
        return {};
    const auto size = static_cast<std::uint64_t>(st.st_size);
    return {size, size};
}

} // namespace dos
