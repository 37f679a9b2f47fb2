// X bitmaps: C text of #define lines <name>_width, <name>_height and, for a hot spot,
// <name>_x_hot and <name>_y_hot, and the array <name>_bits of the rows, each row whole bytes
// (or, in the older form, 16-bit shorts), the first pixel in a value's lowest bit, 1 for a set
// pixel.
#pragma once

#include "picture.h"

#include <string>
#include <string_view>

namespace dos {

// Reads the X bitmap the text holds (text mode's text). False, with why saying what is wrong
// (and where), for text that is not one.
bool read_xbitmap(std::string_view text, picture& p, std::string& why);

} // namespace dos
