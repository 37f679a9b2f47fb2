#include "console.h"

#include "tty.h"

#include <cstdio>
#include <string>

namespace dos {

// The sequences come from the terminal description; where it has none (no TERM, or one that is
// not described) the standard ANSI ones serve.

void console_clear()
{
    tty* t = tty::opened();
    if (!t)
        return;
    std::string s = t->command("clear");
    if (s.empty())
        s = "\x1b[H\x1b[2J";
    t->clear(s);
}

void console_goto(int column, int row)
{
    tty* t = tty::opened();
    if (!t)
        return;
    std::string s = t->command("cup", row - 1, column - 1);
    if (s.empty()) {
        char ansi[32];
        std::snprintf(ansi, sizeof ansi, "\x1b[%d;%dH", row, column);
        s = ansi;
    }
    t->move(s);
}

void console_put(std::string_view text)
{
    if (tty* t = tty::opened())
        t->put(text);
}

} // namespace dos
