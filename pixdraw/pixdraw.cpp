// pixdraw: turns an image into a drawing, the text pixsrc reads: a header line (the hot spot when
// there is one, then '.' up to the width) and a row of '*' (set) and '.' (clear) per pixel row.
//
//   pixdraw [-n] [-x HOT_X -y HOT_Y] IMAGE [DRAWING]
//
// The image may be a PNG or PBM image, an X bitmap, a bitmap source pixsrc wrote (so that a lost
// drawing is recovered from its .c) or a drawing itself, told apart by content. The drawing goes
// to DRAWING, replacing it only once it is whole, or to standard output.
#include "output.h"
#include "picturefile.h"
#include "pngimage.h"
#include "program.h"
#include "usage.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A hot spot given on the command line: a number the target's 16-bit int holds, as "%d" writes
// it (an optional sign, then digits).
bool read_coordinate(const std::string& s, std::int16_t& value)
{
    std::size_t at = s[0] == '-' || s[0] == '+' ? 1 : 0;
    if (at == s.size() || s.size() - at > 6)
        return false;
    long n = 0;
    for (; at < s.size(); ++at) {
        if (s[at] < '0' || s[at] > '9')
            return false;
        n = n * 10 + (s[at] - '0');
    }
    if (s[0] == '-')
        n = -n;
    if (n < INT16_MIN || n > INT16_MAX)
        return false;
    value = static_cast<std::int16_t>(n);
    return true;
}

// The header line of a picture: its hot spot as "%d %d" when it has one, then '.' up to its
// width; false when the hot spot's text alone is longer than the width.
bool header_line(const dos::picture& p, std::string& line)
{
    line.clear();
    if (p.hot_p) {
        char text[16];
        std::snprintf(text, sizeof text, "%d %d", p.hot_x, p.hot_y);
        line = text;
        if (line.size() > p.width)
            return false;
    }
    line.resize(static_cast<std::size_t>(p.width), '.');
    line += '\n';
    return true;
}

// Writes the drawing of p to g: the header line, then each row.
void write_drawing(const dos::picture& p, const std::string& header, std::FILE* g)
{
    std::fwrite(header.data(), 1, header.size(), g);
    std::string row(static_cast<std::size_t>(p.width) + 1, '\n');
    for (std::uint64_t y = 0; y < p.height; ++y) {
        const unsigned char* pixels = p.pixels.data() + y * p.width;
        for (std::size_t x = 0; x < p.width; ++x)
            row[x] = pixels[x] ? '*' : '.';
        std::fwrite(row.data(), 1, row.size(), g);
    }
}

} // namespace

// What --help says: the synopsis and the options, one line each.
const dos::usage usage = {"pixdraw", "[-n] [-x HOT_X -y HOT_Y] IMAGE [DRAWING]",
                          "-n         take the light pixels of an image as set\n"
                          "-x HOT_X   the hot spot's column, with -y\n"
                          "-y HOT_Y   the hot spot's row, with -x\n"};

// The run, which names the image it reads in image once it knows it.
int draw(int argc, char** argv, std::string& image_name)
{
    const std::vector<std::string> args = dos::program_start(argc, argv);
    if (const auto status = dos::answer_help_or_version(args, usage))
        return *status;
    const auto usage_error = [] {
        std::fprintf(stderr, "Usage: %s %s\n", usage.program, usage.synopsis);
        return 1;
    };

    // 1. Options, at the front; -x and -y each take the next argument, and come together.
    bool light_set = false, x_p = false, y_p = false;
    std::int16_t hot_x = 0, hot_y = 0;
    std::size_t arg = 1;
    for (; arg < args.size(); ++arg) {
        if (args[arg] == "-n") {
            light_set = true;
        } else if (args[arg] == "-x" || args[arg] == "-y") {
            const bool x = args[arg] == "-x";
            if (arg + 1 == args.size())
                return usage_error();
            if (!read_coordinate(args[arg + 1], x ? hot_x : hot_y)) {
                std::fprintf(stderr, "%s %s: not a number from -32768 to 32767\n", args[arg].c_str(), args[arg + 1].c_str());
                return 1;
            }
            (x ? x_p : y_p) = true;
            ++arg;
        } else {
            break;
        }
    }
    if (x_p != y_p) {
        std::fprintf(stderr, "%s needs %s as well\n", x_p ? "-x" : "-y", x_p ? "-y" : "-x");
        return 1;
    }
    // 2. The image, and where the drawing goes.
    if (arg == args.size() || args.size() - arg > 2 || args[arg].empty() || args[arg][0] == '-')
        return usage_error();
    const std::string& image = args[arg];
    image_name = image;
    const char* drawing = arg + 1 < args.size() ? args[arg + 1].c_str() : nullptr;

    // 3. The picture, and the hot spot the command line gives it.
    dos::picture p;
    dos::picture_format format;
    std::string why;
    if (!dos::read_picture_file(image.c_str(), light_set, dos::read_png, p, format, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    if (x_p) {
        p.hot_p = true;
        p.hot_x = hot_x;
        p.hot_y = hot_y;
    }
    std::string header;
    if (!header_line(p, header)) {
        std::fprintf(stderr, "%s: the hot spot's text \"%d %d\" is longer than the width %llu\n", image.c_str(), p.hot_x,
                     p.hot_y, static_cast<unsigned long long>(p.width));
        return 1;
    }

    // 4. The drawing, whole or not at all: a file is replaced only by the whole text.
    if (!drawing) {
        write_drawing(p, header, stdout);
        if (!dos::close_output(stdout)) {
            std::fputs("can't write standard output\n", stderr);
            return 1;
        }
        return 0;
    }
    dos::output_file output;
    if (!output.open(drawing)) {
        std::fprintf(stderr, "can't open %s for output\n", drawing);
        return 1;
    }
    write_drawing(p, header, output.stream());
    if (!output.commit()) {
        std::fprintf(stderr, "can't write %s\n", drawing);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    std::string image;
    try {
        return draw(argc, argv, image);
    } catch (const std::bad_alloc&) {
        // Memory the run cannot have, wherever it was wanted: the drawing, dropped unfinished on
        // the way out, is as it was.
        if (image.empty())
            std::fprintf(stderr, "pixdraw: %s\n", std::strerror(ENOMEM));
        else
            std::fprintf(stderr, "%s: too big to hold\n", image.c_str());
        return 1;
    }
}
