// pixview: shows what a drawing, a bitmap source that pixsrc wrote or an image holds, on the
// terminal; writes its exact pixels as a PNG or PBM image; or checks drawings for the mistakes
// that pixsrc takes without a word.
//
//   pixview [--check] [-o OUT.png|OUT.pbm] [-z N] FILE...
//
// Each file is read as pixdraw reads it, its format told by its content. On a terminal two
// pixel rows share a character cell (the Unicode half blocks) when the locale's characters are
// UTF-8, and one pixel is one '#' or '.' otherwise; a bitmap wider than the terminal is cut,
// never wrapped.
#include "display.h"
#include "drawing.h"
#include "imagefile.h"
#include "output.h"
#include "picturefile.h"
#include "pngimage.h"
#include "program.h"
#include "textfile.h"
#include "usage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The limits of the DOS program that takes the drawings: its widest bitmap and its longest
// line.
constexpr std::uint64_t dos_width_limit = 1024;
constexpr std::uint64_t dos_line_limit = 2047;

// The largest -z: a pixel of an image is at most this many pixels square.
constexpr unsigned long most_zoom = 1024;

const char* const usage_line = "usage: pixview [--check] [-o OUT.png|OUT.pbm] [-z N] FILE...\n";

// True when name ends in suffix, the letters in either case.
bool ends_with(const std::string& name, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    if (name.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = name[name.size() - n + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

// The view.

// What one character cell shows: the pixels of the cell's top and bottom halves in UTF-8, or
// of the cell alone otherwise ('#' or '.').
const char* cell_text(bool utf8, bool top, bool bottom)
{
    if (!utf8)
        return top ? "#" : ".";
    if (top && bottom)
        return "\u2588"; // full block
    if (top)
        return "\u2580"; // upper half block
    if (bottom)
        return "\u2584"; // lower half block
    return " ";
}

// Writes the picture of one file: its name, size and hot spot on a line, then its rows. On a
// terminal a picture wider than a line is cut there, with a note after it.
void show(const std::string& name, const dos::picture& p, const dos::display& d)
{
    std::printf("%s: %llu x %llu", name.c_str(), static_cast<unsigned long long>(p.width),
                static_cast<unsigned long long>(p.height));
    if (p.hot_p)
        std::printf(", hot spot %d %d\n", p.hot_x, p.hot_y);
    else
        std::printf(", no hot spot\n");
    const std::uint64_t shown = d.terminal && p.width > d.line_cells ? d.line_cells : p.width;
    const bool marked = !d.reverse.empty();
    const unsigned rows_a_cell = d.utf8 ? 2 : 1;
    for (std::uint64_t y = 0; y < p.height; y += rows_a_cell) {
        std::string line;
        for (std::uint64_t x = 0; x < shown; ++x) {
            const bool top = p.at(x, y) != 0;
            const bool bottom = d.utf8 && y + 1 < p.height && p.at(x, y + 1) != 0;
            const bool hot = p.hot_p && p.hot_x >= 0 && p.hot_y >= 0 && static_cast<std::uint64_t>(p.hot_x) == x &&
                             static_cast<std::uint64_t>(p.hot_y) / rows_a_cell == y / rows_a_cell;
            if (!hot) {
                line += cell_text(d.utf8, top, bottom);
            } else if (marked) {
                line += d.reverse;
                line += cell_text(d.utf8, top, bottom);
                line += d.normal;
            } else {
                const bool set = static_cast<std::uint64_t>(p.hot_y) == y ? top : bottom;
                line += set ? "+" : "o";
            }
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    if (shown < p.width)
        std::printf("(cut: %llu of %llu columns)\n", static_cast<unsigned long long>(shown),
                    static_cast<unsigned long long>(p.width));
}

// The check.

// The characters a row may hold: the pixels, and blanks between them.
bool row_character(char c)
{
    return c == '*' || c == '.' || c == ' ' || c == '\t';
}

// A character as a finding names it: itself when printable, else its code.
std::string shown_character(char c)
{
    char text[16];
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "'\\x%02x'", u);
    return text;
}

// "column 5" or "columns 5-9", counted from 1.
std::string columns(unsigned long long from, unsigned long long to)
{
    char text[64];
    if (from == to)
        std::snprintf(text, sizeof text, "column %llu", from);
    else
        std::snprintf(text, sizeof text, "columns %llu-%llu", from, to);
    return text;
}

// Checks the drawing in the file name, each finding on standard error as a compiler writes one
// ("file:line: ..."), the header line being line 1. Returns the number of findings, or -1 when
// the file cannot be read.
int check_drawing(const std::string& name)
{
    const std::unique_ptr<dos::text_file> f = dos::text_file::open(name.c_str());
    if (!f) {
        std::fprintf(stderr, "can't open %s\n", name.c_str());
        return -1;
    }
    int findings = 0;
    auto finding = [&](std::uint64_t line, const char* format, auto... values) {
        std::fprintf(stderr, "%s:%llu: ", name.c_str(), static_cast<unsigned long long>(line));
        if constexpr (sizeof...(values) == 0)
            std::fputs(format, stderr);
        else
            std::fprintf(stderr, format, values...);
        std::fputc('\n', stderr);
        ++findings;
    };
    auto line_limit = [&](std::uint64_t line, std::uint64_t length) {
        if (length > dos_line_limit)
            finding(line, "the line's %llu characters are more than the %llu the DOS program reads",
                    static_cast<unsigned long long>(length), static_cast<unsigned long long>(dos_line_limit));
    };

    // The file has been read as a picture already: it holds a header line.
    dos::drawing_header h;
    if (!dos::read_drawing_header(*f, h)) {
        std::fprintf(stderr, "can't read %s\n", name.c_str());
        return -1;
    }
    const unsigned long long width = h.width;
    if (h.star_p)
        finding(1, "the header line holds '*': it is read as the header, not as a row");
    if (h.width == 0)
        finding(1, "the header line is empty: the bitmap is 0 pixels wide");
    if (h.width > dos_width_limit)
        finding(1, "the bitmap is %llu pixels wide, more than the %llu the DOS program takes", width,
                static_cast<unsigned long long>(dos_width_limit));
    line_limit(1, h.line_length);
    if (!h.hot_p && ends_with(name, ".csr"))
        finding(1, "a cursor without a hot spot: the header line does not begin with the hot spot \"X Y\"");

    // The rows. A character beyond the width is no pixel; those in the padding of the row's last
    // byte (or 16-bit word, with pixsrc -i) still set a bit there.
    const unsigned long long byte_end = (width + 7) / 8 * 8, word_end = (width + 15) / 16 * 16;
    std::uint64_t height = 0, line = 1;
    dos::drawing_row row;
    while (dos::read_drawing_row(*f, row)) {
        ++height;
        ++line;
        line_limit(line, row.line_length);
        const unsigned long long length = row.length;
        if (length > width) {
            std::string padding;
            if (byte_end > width) {
                padding = "; a '*' in " + columns(width + 1, std::min(length, byte_end)) +
                          " sets a bit of the padding of the row's last byte";
                if (word_end > byte_end && length > byte_end)
                    padding += " (" + columns(width + 1, std::min(length, word_end)) + " of its last word with pixsrc -i)";
            } else if (word_end > width)
                padding = "; a '*' in " + columns(width + 1, std::min(length, word_end)) +
                          " sets a bit of the padding of the row's last word with pixsrc -i";
            finding(line, "a row of %llu characters, longer than the width %llu: %s no pixels%s", length, width,
                    (columns(width + 1, length) + (length > width + 1 ? " are" : " is")).c_str(), padding.c_str());
        }
        std::uint64_t odd = 0, first = 0;
        for (std::size_t i = 0; i < row.text.size(); ++i)
            if (!row_character(row.text[i]) && odd++ == 0)
                first = i;
        if (odd == 1)
            finding(line, "column %llu: %s is no '*', '.' or blank: it is taken as a clear pixel",
                    static_cast<unsigned long long>(first + 1), shown_character(row.text[first]).c_str());
        else if (odd > 1)
            finding(line, "column %llu: %s and %llu more characters of the row are no '*', '.' or blank: they are "
                    "taken as clear pixels",
                    static_cast<unsigned long long>(first + 1), shown_character(row.text[first]).c_str(),
                    static_cast<unsigned long long>(odd - 1));
    }
    if (f->error()) {
        std::fprintf(stderr, "can't read %s\n", name.c_str());
        return -1;
    }
    if (h.hot_p && (h.hot_x < 0 || h.hot_y < 0 || static_cast<std::uint64_t>(h.hot_x) >= h.width ||
                    static_cast<std::uint64_t>(h.hot_y) >= height))
        finding(1, "the hot spot %d %d lies outside the %llu x %llu bitmap", h.hot_x, h.hot_y, width,
                static_cast<unsigned long long>(height));
    return findings;
}

// Writes the picture as the image file out names (.png or .pbm), whole or not at all. Returns
// the exit status.
int write_image(const std::string& out, const std::string& name, const dos::picture& p, unsigned zoom)
{
    std::string image, why;
    const bool png = ends_with(out, ".png");
    if (!(png ? dos::png_of(p, zoom, image, why) : dos::pbm_of(p, zoom, image, why))) {
        std::fprintf(stderr, "can't write %s as %s: %s\n", name.c_str(), out.c_str(), why.c_str());
        return 1;
    }
    dos::output_file output;
    if (!output.open(out.c_str())) {
        std::fprintf(stderr, "can't open %s for output\n", out.c_str());
        return 1;
    }
    std::fwrite(image.data(), 1, image.size(), output.stream());
    return output.commit() ? 0 : 255;
}

} // namespace

// What --help says: the synopsis and the options, one line each.
const dos::usage usage = {"pixview", "[--check] [-o OUT.png|OUT.pbm] [-z N] FILE...",
                          "--check    check drawings for mistakes, one line per finding\n"
                          "-o OUT     write the picture as an image, PNG or PBM by the suffix of OUT\n"
                          "-z N       with -o, each pixel N x N pixels of the image\n"};

int main(int argc, char** argv)
{
    const std::vector<std::string> args = dos::program_start(argc, argv);
    if (const auto status = dos::answer_help_or_version(args, usage))
        return *status;

    // 1. Options, at the front; the other arguments are the files.
    bool check = false;
    std::string out;
    unsigned zoom = 1;
    bool zoom_given = false;
    std::size_t arg = 1;
    for (; arg < args.size(); ++arg) {
        const std::string& a = args[arg];
        if (a == "--check") {
            check = true;
        } else if ((a == "-o" || a == "-z") && arg + 1 == args.size()) {
            std::fprintf(stderr, "pixview: %s needs a value\n%s", a.c_str(), usage_line);
            return 1;
        } else if (a == "-o" || a == "-z") {
            const std::string& value = args[++arg];
            if (a == "-o") {
                out = value;
                continue;
            }
            char* end = nullptr;
            const unsigned long n = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || value[0] < '0' || value[0] > '9' || *end != '\0' || n == 0 || n > most_zoom) {
                std::fprintf(stderr, "pixview: -z takes a whole number from 1 to %lu, not %s\n", most_zoom,
                             value.c_str());
                return 1;
            }
            zoom = static_cast<unsigned>(n);
            zoom_given = true;
        } else if (a == "--") {
            ++arg;
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "pixview: unknown option %s\n%s", a.c_str(), usage_line);
            return 1;
        } else {
            break;
        }
    }
    const std::vector<std::string> files(args.begin() + static_cast<std::ptrdiff_t>(arg), args.end());
    if (files.empty()) {
        std::fputs(usage_line, stderr);
        return 1;
    }
    if (!out.empty() && (check || files.size() != 1)) {
        std::fprintf(stderr, "pixview: -o writes the picture of one file, without --check\n");
        return 1;
    }
    if (!out.empty() && !ends_with(out, ".png") && !ends_with(out, ".pbm")) {
        std::fprintf(stderr, "pixview: %s: the image must end in .png or .pbm\n", out.c_str());
        return 1;
    }
    if (zoom_given && out.empty()) {
        std::fprintf(stderr, "pixview: -z scales the image that -o writes\n");
        return 1;
    }

    // 2. Each file in turn: read, then checked, written or shown. A file that cannot be read
    // is named and passed over; the status is then 1.
    const dos::display d = check || !out.empty() ? dos::display{} : dos::standard_output_display();
    int status = 0;
    bool shown = false;
    for (const std::string& name : files) {
        dos::picture p;
        dos::picture_format format;
        std::string why;
        if (!dos::read_picture_file(name.c_str(), false, dos::read_png, p, format, why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            status = 1;
            continue;
        }
        if (check) {
            if (format == dos::picture_format::drawing && check_drawing(name) != 0)
                status = 1;
            continue;
        }
        if (!out.empty())
            return write_image(out, name, p, zoom);
        if (shown)
            std::putchar('\n');
        show(name, p, d);
        shown = true;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "pixview: write error\n");
        return 255;
    }
    return status;
}
