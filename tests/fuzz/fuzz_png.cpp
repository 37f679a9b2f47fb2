// Fuzzing the PNG reader: whatever the bytes, libpng's decoding either gives a whole picture (its
// pixels all 0 or 1, as many as its size says, no hot spot) and the same picture with light
// pixels as the set ones where it is opaque, or refuses with a reason and leaves no picture. A
// small picture read is written as a PNG again and read back as the same pixels.
#include "imagefile.h"
#include "pngimage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// The size an image's header gives (its first chunk, IHDR), or 0 where it has none.
std::uint64_t pixels_said(const std::uint8_t* data, std::size_t size)
{
    if (size < 24)
        return 0;
    auto word = [&](std::size_t at) {
        return std::uint64_t{data[at]} << 24 | std::uint64_t{data[at + 1]} << 16 | std::uint64_t{data[at + 2]} << 8 |
               data[at + 3];
    };
    return word(16) * word(20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A picture larger than the fuzzer lets one allocation be is read by the programs alone.
    if (pixels_said(data, size) > std::uint64_t{1} << 22)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    dos::picture dark, light;
    std::string why;
    const bool read = dos::read_png(bytes, dark, false, why);
    if (!read) {
        require(!why.empty() && dark.width == 0 && dark.height == 0 && dark.pixels.empty());
        return 0;
    }
    require(!dark.hot_p && dark.pixels.size() == dark.width * dark.height);
    for (unsigned char v : dark.pixels)
        require(v <= 1);
    require(dos::read_png(bytes, light, true, why));
    require(light.width == dark.width && light.height == dark.height);
    // A pixel is never set both ways.
    for (std::size_t i = 0; i < dark.pixels.size(); ++i)
        require(!(dark.pixels[i] && light.pixels[i]));
    if (dark.width > 0 && dark.height > 0 && dark.pixels.size() <= 1 << 16) {
        std::string png;
        require(dos::png_of(dark, 1, png, why));
        dos::picture back;
        require(dos::read_png(png, back, false, why));
        require(back.width == dark.width && back.height == dark.height && back.pixels == dark.pixels);
    }
    return 0;
}
