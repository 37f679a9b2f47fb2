// Fuzzing the X bitmap reader: any text gives a whole picture or a reason, never a crash; a
// picture read, written again as an X bitmap and read back, is the same picture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "xbitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    dos::picture p;
    std::string why;
    if (!dos::read_xbitmap(text, p, why)) {
        if (why.empty())
            std::abort();
        return 0;
    }
    if (p.pixels.size() != p.width * p.height)
        std::abort();
    std::string x = "#define y_width " + std::to_string(p.width) + "\n#define y_height " + std::to_string(p.height) + "\n";
    if (p.hot_p)
        x += "#define y_x_hot " + std::to_string(p.hot_x) + "\n#define y_y_hot " + std::to_string(p.hot_y) + "\n";
    x += "static unsigned char y_bits[] = {";
    for (std::uint64_t y = 0; y < p.height; ++y)
        for (std::uint64_t b = 0; b < (p.width + 7) / 8; ++b) {
            unsigned v = 0;
            for (unsigned k = 0; k < 8 && 8 * b + k < p.width; ++k)
                v |= unsigned(p.at(8 * b + k, y)) << k;
            char value[8];
            std::snprintf(value, sizeof value, "0x%02x,", v);
            x += value;
        }
    x += "};\n";
    dos::picture again;
    if (!dos::read_xbitmap(x, again, why) || again.width != p.width || again.height != p.height ||
        again.pixels != p.pixels || again.hot_p != p.hot_p || again.hot_x != p.hot_x || again.hot_y != p.hot_y)
        std::abort();
    return 0;
}
