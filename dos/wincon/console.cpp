#include "console.h"

#include "wincon/console_io.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace dos {

// The console API, with the screen as the part of the buffer in the window; virtual-terminal
// sequences where open_terminal chose them (console_io.h).

void console_clear()
{
    if (console_takes_sequences()) {
        console_write("\x1b[H\x1b[2J");
        return;
    }
    const HANDLE out = console_output();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info))
        return;
    // The screen is the window; what the buffer holds above and below it stays, as with the
    // sequences.
    const SMALL_RECT w = info.srWindow;
    const DWORD width = static_cast<DWORD>(w.Right - w.Left + 1);
    for (SHORT row = w.Top; row <= w.Bottom; ++row) {
        const COORD from{w.Left, row};
        DWORD done = 0;
        FillConsoleOutputCharacterW(out, L' ', width, from, &done);
        FillConsoleOutputAttribute(out, info.wAttributes, width, from, &done);
    }
    SetConsoleCursorPosition(out, COORD{w.Left, w.Top});
}

void console_goto(int column, int row)
{
    if (console_takes_sequences()) {
        char sequence[32];
        std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row, column);
        console_write(sequence);
        return;
    }
    const HANDLE out = console_output();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info))
        return;
    const COORD at{static_cast<SHORT>(info.srWindow.Left + column - 1),
                   static_cast<SHORT>(info.srWindow.Top + row - 1)};
    SetConsoleCursorPosition(out, at);
}

int console_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return n;
    }
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(n));
    console_write(text);
    return n;
}

} // namespace dos
