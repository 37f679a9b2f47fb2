#include "console.h"

#include "console_io.h"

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

void console_put(std::string_view text)
{
    console_write(text);
}

} // namespace dos
