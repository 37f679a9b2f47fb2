#include "console.h"

#include "term/terminal.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace dos {

// The sequences come from the terminal description; where it has none (no TERM, or one that is
// not described) the standard ANSI ones serve.

void console_clear()
{
    std::string s = terminal_command("clear");
    if (s.empty())
        s = "\x1b[H\x1b[2J";
    terminal_write(s);
}

void console_goto(int column, int row)
{
    std::string s = terminal_command("cup", row - 1, column - 1);
    if (s.empty()) {
        char ansi[32];
        std::snprintf(ansi, sizeof ansi, "\x1b[%d;%dH", row, column);
        s = ansi;
    }
    terminal_write(s);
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
    terminal_write(text);
    return n;
}

} // namespace dos
