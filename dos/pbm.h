// PBM images: "P1" (plain: a digit 0 or 1 per pixel) or "P4" (raw: each row whole bytes, the
// first pixel in a byte's highest bit), the width and the height in decimal, comments from '#'
// to the end of a line in the header; 1 is a black pixel, a set one. The first image of a file
// is read, and what follows it is left alone.
#pragma once

#include "picture.h"

#include <string>
#include <string_view>

namespace dos {

// Reads the PBM image the bytes hold. False, with why saying what is wrong, for bytes that are
// not one.
bool read_pbm(std::string_view bytes, picture& p, std::string& why);

} // namespace dos
