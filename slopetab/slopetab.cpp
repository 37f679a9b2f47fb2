// slopetab: prints the C tables line_slopes[] and vect_slopes[] on standard output: every
// slope from 0 to 1 whose denominator is at most 6 (respectively 4), in lowest terms and
// ascending order, each with the midpoint between it and the slope before it.
#include "output.h"
#include "program.h"
#include "slope_table.h"
#include "usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// What --help says: the synopsis; the program has no options of its own.
const dos::usage usage = {"slopetab", "", ""};

int main(int argc, char** argv)
try {
    const std::vector<std::string> args = dos::program_start(argc, argv);
    if (const auto status = dos::answer_help_or_version(args, usage))
        return *status; // every other argument is ignored

    std::printf("/* Line and vector slope tables. */\n\n");
    std::printf("struct slope {\n  signed char num, den;\n  signed char snum, sden;\n};\n\n");
    std::printf("struct slope line_slopes[] = {\n");
    print_slope_table(6);
    std::printf("};\n\n");
    std::printf("struct slope vect_slopes[] = {\n");
    print_slope_table(4);
    std::printf("};\n\n");
    std::printf("#define N_LINE_SLOPES (sizeof line_slopes/sizeof line_slopes[0])\n"
                "#define N_VECT_SLOPES (sizeof vect_slopes/sizeof vect_slopes[0])\n");

    // The tables are only of use whole: a text cut short by a full disk is a failure.
    if (!dos::close_output(stdout)) {
        std::fputs("write error\n", stderr);
        return 1;
    }
    return 0;
} catch (const std::bad_alloc&) {
    // Memory the run cannot have: the tables are not written.
    std::fprintf(stderr, "slopetab: %s\n", std::strerror(ENOMEM));
    return 1;
}
