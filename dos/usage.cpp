/*
 * Answers a lone help or version request from the caller's strings and two build-time macros, then
 * flushes standard output so that the returned status covers the whole text.
 */
#include "usage.h"

#include <cstdio>
#include <cstring>

#ifndef DOSGEN_VERSION
#error "DOSGEN_VERSION must name the kit's version"
#endif
#ifndef DOSGEN_COPYRIGHT
#error "DOSGEN_COPYRIGHT must name the year and the holders of the copyright"
#endif

namespace dos {

std::optional<int> answer_help_or_version(const std::vector<std::string>& args, const usage& u)
{
    if (args.size() != 2)
        return std::nullopt;
    const bool help = args[1] == "--help";
    if (!help && args[1] != "--version")
        return std::nullopt;

    if (help) {
        std::printf("Usage: %s%s%s\n", u.program, *u.synopsis ? " " : "", u.synopsis);
        // With "a\nb", the first pass prints one character and moves on two, past the line feed;
        // the second moves on one, stopping at the terminator rather than beyond it.
        for (const char* line = u.options; *line;) {
            const char* end = std::strchr(line, '\n');
            const int length = end ? int(end - line) : int(std::strlen(line));
            std::printf("  %.*s\n", length, line);
            line += length + (end ? 1 : 0);
        }
        std::printf("  --help     print this help and exit\n"
                    "  --version  print the version and exit\n"
                    "See the manual page %s(1).\n",
                    u.program);
    } else {
        std::printf("%s (dosgen) %s\n"
                    "Copyright (C) %s\n"
                    "License MIT: <https://opensource.org/license/mit>.\n"
                    "There is NO WARRANTY, to the extent permitted by law.\n",
                    u.program, DOSGEN_VERSION, DOSGEN_COPYRIGHT);
    }
    // Buffered text may fail only when flushed, while ferror still remembers an earlier failed
    // write that a successful last flush would hide.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: write error\n", u.program);
        return 1;
    }
    return 0;
}

} // namespace dos
