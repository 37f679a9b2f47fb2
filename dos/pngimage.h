// PNG images as pictures, through the host's codec. A pixel is set where its alpha is at least
// half and its luminance, (299 R + 587 G + 114 B) / 1000 of the stored samples with no gamma,
// is below half (dark on light): the palette's entries and a transparent colour count the same
// way.
#pragma once

#include "picture.h"

#include <string>
#include <string_view>

namespace dos {

// The picture of the PNG in bytes; with light_set, light pixels (luminance at least half) are
// the set ones instead, and a transparent pixel is still clear. False, with why saying what is
// wrong, for bytes that are no sound PNG or a picture too big to hold. A PNG has no hot spot.
bool read_png(std::string_view bytes, picture& p, bool light_set, std::string& why);

// True when the luminance and alpha of a pixel's samples, each up to max, make it set.
inline bool png_pixel_set(unsigned r, unsigned g, unsigned b, unsigned a, unsigned max, bool light_set)
{
    if (2 * std::uint64_t{a} < max)
        return false;
    const std::uint64_t luminance = (299 * std::uint64_t{r} + 587 * std::uint64_t{g} + 114 * std::uint64_t{b}) / 1000;
    return (2 * luminance < max) != light_set;
}

} // namespace dos
