// Pictures: a bitmap as its pixels, what the readers of drawings, bitmap sources and images give
// and what the writers of images and drawings take.
#pragma once

#include <cstdint>
#include <vector>

namespace dos {

// A bitmap as pixels: width x height, row by row, 1 where a pixel is set; a hot spot when the
// source has one.
struct picture {
    std::uint64_t width = 0, height = 0;
    std::vector<unsigned char> pixels; // width * height values, 0 or 1
    bool hot_p = false;
    std::int16_t hot_x = 0, hot_y = 0;

    // The pixel at column x of row y, both inside the picture.
    unsigned char at(std::uint64_t x, std::uint64_t y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

} // namespace dos
