#include "program.h"
#include "utf8.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

namespace dos {

// The arguments are taken from the wide command line, split as the C run-time splits it:
// argv holds them in the ANSI code page, where a name outside it is lost.
std::vector<std::string> program_start(int argc, char** argv)
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i)
        args.push_back(windows::narrow(wide[i]));
    LocalFree(wide);
    return args;
}

} // namespace dos
