#include "display.h"

#include <windows.h>

namespace dos {

// The console shows UTF-8 when its output code page is UTF-8. Its attributes are no text in
// the stream, so the hot spot is marked by its character instead of reverse video.
display standard_output_display()
{
    display d;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode) || !GetConsoleScreenBufferInfo(out, &info))
        return d;
    d.terminal = true;
    d.utf8 = GetConsoleOutputCP() == CP_UTF8;
    const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    d.line_cells = width > 0 ? static_cast<std::uint64_t>(width) : 80;
    return d;
}

} // namespace dos
