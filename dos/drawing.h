// Drawings: a bitmap as text. The header line's length is the width, and its start may give the
// hot spot ("%d %d"); each line after it is a row, '*' a set pixel and any other character a
// clear one. The text of a line ends at its first NUL, as a C string does; a line that begins
// with one, the end of the input or a Ctrl-Z (text mode) ends the drawing. Characters beyond the
// width are no pixels of the picture (pixsrc packs those that fall in the padding of a row's last
// byte or word), and a row shorter than the width is clear to its end.
#pragma once

#include "picture.h"
#include "textfile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// The header line, read without being stored: the length of its text (up to its first NUL)
// and the hot spot that "%d %d" reads at its start.
struct drawing_header {
    std::uint64_t width = 0; // the length of the text less its line feed
    bool hot_p = false;      // both numbers read
    std::int16_t hot_x = 0, hot_y = 0;
    std::uint64_t line_length = 0; // the characters of the whole line (NULs and all) less its line feed
    bool star_p = false;           // a '*' in its text, which is no pixel of a header
};

// Reads the header line; false when the input holds no line at all.
bool read_drawing_header(text_file& f, drawing_header& h);

// True when a line, or the first piece of one, ends the drawing: it begins with a NUL.
inline bool ends_drawing(std::string_view line)
{
    return !line.empty() && line[0] == '\0';
}

// The pixel a character of a row's text gives.
inline bool set_pixel(char c)
{
    return c == '*';
}

// A row as a reader that looks at more than its pixels sees it.
struct drawing_row {
    std::string text;         // its text, up to its first NUL and at most the characters asked for
    std::uint64_t length = 0; // the characters of its whole text, up to its first NUL, less the line feed
    std::uint64_t line_length = 0; // the characters of the whole line, NULs and all, less its line feed
};

// Reads the next row, keeping at most keep characters of its text; false at the end of the
// drawing (a line beginning with NUL, the end of the input, a Ctrl-Z or a read error: f.error()
// tells which).
bool read_drawing_row(text_file& f, drawing_row& row, std::uint64_t keep = UINT64_MAX);

// The picture of the drawing f holds, header line and rows, as pixsrc packs it: its width, the
// rows up to the end of the drawing, the pixels of each within the width, and the hot spot.
// False, with why saying what is wrong, for an input without a line ("empty input"), a read
// error ("read error") or a picture too big to hold.
bool read_drawing(text_file& f, picture& p, std::string& why);

} // namespace dos
