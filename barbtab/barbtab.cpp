// barbtab: writes ahdtbl.c, the table ahofs[] of the two barb ends of an arrowhead for each of
// 88 directions. The tip of the arrow is at the origin; the barb point (-6, 2) and its mirror
// image (-6, -2) are turned into the direction and rounded to whole units.
#include "output.h"
#include "program.h"
#include "usage.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

// Writes the row of direction (dx, dy) for the barb point (ax, ay).
void print(std::FILE* f, std::int16_t ax, std::int16_t ay, std::int16_t dx, std::int16_t dy)
{
    auto squares = std::int16_t(dx * dx + dy * dy);
    double len = std::sqrt(double(squares));
    double s = dy / len;
    double c = dx / len;

    // floor(v + 0.5) is never minus zero: with 0.5 positive a zero sum is +0.0, and a sum
    // between 0 and 1 floors to +0.0.
    double x1 = std::floor(ax * c - ay * s + 0.5);
    double y1 = std::floor(ax * s + ay * c + 0.5);
    double x2 = std::floor(ax * c + ay * s + 0.5);
    double y2 = std::floor(ax * s - ay * c + 0.5);
    std::fprintf(f, "  %3lg,%3lg,%3lg,%3lg,\n", x1, y1, x2, y2);
}

// What --help says: the synopsis; the program has no options of its own.
const dos::usage usage = {"barbtab", "", ""};

int main(int argc, char** argv)
try {
    const std::vector<std::string> args = dos::program_start(argc, argv);
    if (const auto status = dos::answer_help_or_version(args, usage))
        return *status; // every other argument is ignored

    std::int16_t ax = -6, ay = 2;

    // ahdtbl.c is replaced only when it is complete.
    dos::output_file output;
    if (!output.open("ahdtbl.c")) {
        std::fputs("can't open output\n", stderr);
        return 1;
    }
    std::FILE* f = output.stream();
    std::fprintf(f, "static struct ahofs {\n  signed char x1,y1,x2,y2;\n} ahofs[] = {\n");

    // Once around the square with corners (+-11, +-11), from (11, 0) with increasing angle;
    // each loop goes on from where the previous one stopped.
    std::int16_t dx = 11, dy = 0;
    for (; dy < 11; ++dy)
        print(f, ax, ay, dx, dy);
    for (; dx > -11; --dx)
        print(f, ax, ay, dx, dy);
    for (; dy > -11; --dy)
        print(f, ax, ay, dx, dy);
    for (; dx < 11; ++dx)
        print(f, ax, ay, dx, dy);
    for (; dy < 0; ++dy)
        print(f, ax, ay, dx, dy);

    std::fprintf(f, "};");

    // A table cut short by a full disk must not pass for a whole one.
    if (!output.commit()) {
        std::fputs("can't write output\n", stderr);
        return 1;
    }
    return 0;
} catch (const std::bad_alloc&) {
    // Memory the run cannot have, wherever it was wanted: its output, dropped unfinished on
    // the way out, is as it was.
    std::fputs("can't open output\n", stderr);
    return 1;
}
