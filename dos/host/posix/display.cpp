#include "display.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

namespace dos {

namespace {

std::string collected; // what tputs hands out, one character at a time

extern "C" int collect(int c)
{
    collected += static_cast<char>(c);
    return c;
}

// A string capability as the terminal takes it (padding done), empty where it has none.
std::string capability(const char* name)
{
    const char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<const char*>(-1))
        return {};
    collected.clear();
    tputs(s, 1, collect);
    return collected;
}

// Whether the locale's characters are UTF-8: as the C library has the locale, or, where it has
// no such locale (its files not installed, or not for this processor), as its name says
// ("C.UTF-8", "de_DE.utf8@euro"), the name that takes effect for the characters.
bool utf8_locale()
{
    if (std::setlocale(LC_CTYPE, ""))
        return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if ((name = std::getenv(variable)) && *name)
            break;
    if (!name || !*name)
        return false;
    const char* dot = std::strchr(name, '.');
    if (!dot)
        return false;
    std::string codeset(dot + 1, std::strcspn(dot + 1, "@"));
    for (char& c : codeset)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return codeset == "utf-8" || codeset == "utf8";
}

} // namespace

display standard_output_display()
{
    display d;
    d.utf8 = utf8_locale();
    if (!isatty(STDOUT_FILENO))
        return d;
    d.terminal = true;
    int status = 0;
    const bool described = setupterm(nullptr, STDOUT_FILENO, &status) == 0;
    struct winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        d.line_cells = size.ws_col;
    else if (described && tigetnum(const_cast<char*>("cols")) > 0)
        d.line_cells = static_cast<std::uint64_t>(tigetnum(const_cast<char*>("cols")));
    else
        d.line_cells = 80;
    if (!described)
        return d;
    // A terminal that wraps at its last column and has no room there for the cursor moves to
    // the next line when that column is written: a line then shows one character less.
    if (tigetflag(const_cast<char*>("am")) > 0 && tigetflag(const_cast<char*>("xenl")) <= 0 && d.line_cells > 1)
        --d.line_cells;
    d.reverse = capability("rev");
    d.normal = capability("sgr0");
    if (d.reverse.empty() || d.normal.empty()) {
        d.reverse.clear();
        d.normal.clear();
    }
    return d;
}

} // namespace dos
