#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace dos {

// A carriage return and a line feed move the cursor alike on a terminal and on the Windows
// console (its processed output, on by default).
void console_newline()
{
    console_put("\r\n");
}

// The formatting is the same on every host; only console_put is the host's own.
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
    console_put(text);
    return n;
}

} // namespace dos
