// C text as the bitmaps written in it use it: the tokens of a file of #define lines and one
// array of numbers (X bitmaps, the bitmap sources pixsrc writes), comments dropped.
#pragma once

#include "picture.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// What such a file defines: its #define lines of a number, and the array that has an initializer
// (a declaration without one, as an extern, is passed over, and so are the lines #ifdef, #ifndef,
// #else and #endif).
struct c_bitmap {
    // Each #define of a name as a number, optionally signed, with the line it stands on.
    struct define {
        std::int64_t value;
        std::uint64_t line;
    };
    std::map<std::string, define, std::less<>> defines;
    std::string array;             // the array's name
    std::vector<std::string> type; // the words before its name: "static", "unsigned", "char" ...
    std::vector<std::uint64_t> values;
    std::uint64_t array_line = 0;  // the line its name stands on
};

// Reads the file's text. False, with why saying what is wrong and on which line ("3: ..."), for
// text that is not of that form: an unclosed comment, a #define of anything but a number, a
// number out of range, a second array, no array, an array cut short.
bool read_c_bitmap(std::string_view text, c_bitmap& b, std::string& why);

// How the values of such an array hold a bitmap's rows: each row in values_per_row values of
// bits each, the first pixel in the value's highest bit (msb_first) or its lowest.
struct c_layout {
    unsigned bits;
    bool msb_first;
    std::uint64_t values_per_row;
};

// The pixels of b's values for a bitmap of width x height laid out so, into p's pixels (its width
// and height set too). False, with why saying what is wrong, when the array holds more or fewer
// values than that takes, or a value more than bits hold.
bool c_bitmap_pixels(const c_bitmap& b, std::uint64_t width, std::uint64_t height, const c_layout& layout, picture& p,
                     std::string& why);

// The number a #define gives the name, within lowest and highest; false, with why, when it is
// missing or out of that range. (A hot spot is a pair of the target's 16-bit ints.)
bool c_define(const c_bitmap& b, const std::string& name, std::int64_t lowest, std::int64_t highest,
              std::int64_t& value, std::string& why);

// The hot spot of the #define lines x_name and y_name into p, when both are there (each a
// 16-bit int); false, with why, when one is there without the other or out of range.
bool c_hot_spot(const c_bitmap& b, const std::string& x_name, const std::string& y_name, picture& p, std::string& why);

} // namespace dos
