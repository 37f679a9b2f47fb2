// The bitmap sources pixsrc writes, read back: the "/* bitmap */" line, the hot spot's
// <name>_hot_x and <name>_hot_y when there is one, the array <name>_bits of the rows (unsigned
// char: bytes; unsigned: 16-bit words, two bytes with the first in the high half), each row as
// many values as pixsrc gives it, the first pixel in a value's highest bit, and <name>_width and
// <name>_height. A shared array's extern declaration is passed over.
#pragma once

#include "picture.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// The values of a row: every byte the width covers, and in the word form (words_p) as many words
// as those bytes fill; with a width of 0 the row's first byte or word (pixsrc never reads
// outside a row for it).
inline std::uint64_t source_values_per_row(std::uint64_t width, bool words_p)
{
    const std::uint64_t n_bytes_in_line = width / 8 + (width % 8 != 0);
    return words_p ? std::max<std::uint64_t>(1, n_bytes_in_line / 2 + n_bytes_in_line % 2)
                   : std::max<std::uint64_t>(1, n_bytes_in_line);
}

// Reads the bitmap source the text holds (text mode's text). False, with why saying what is
// wrong (and where), for text that is not one.
bool read_bitmap_source(std::string_view text, picture& p, std::string& why);

} // namespace dos
