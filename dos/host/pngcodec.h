// PNG images through the host's own codec: the samples of a PNG, and a 1-bit grey PNG made from
// rows of bits. What the samples mean as pixels is dos/pngimage.cpp's, the same on every host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos::host {

// What a decoder hands its rows to.
class png_sink {
public:
    virtual ~png_sink() = default;
    // The image's size and the largest value of a sample (255 or 65535), before any row; false
    // when the picture cannot be held, which ends the decoding (why is then the sink's).
    virtual bool start(std::uint32_t width, std::uint32_t height, unsigned max, std::string& why) = 0;
    // Row y, top to bottom, once each: width pixels of red, green, blue and alpha. The samples
    // are those the file stores, no gamma applied: grey as equal red, green and blue (depths
    // below 8 scaled to 8 bits by their exact multiple), a palette entry as its colour and its
    // tRNS alpha, a transparent colour (tRNS) with alpha 0, and full alpha where the image has
    // none.
    virtual void row(std::uint32_t y, const std::uint16_t* rgba) = 0;
};

// Decodes the PNG in bytes into sink; false, with why saying what is wrong with it ("not a PNG
// image", "cut short", the codec's own words for a damaged part), when it is no sound PNG.
bool png_decode(std::string_view bytes, png_sink& sink, std::string& why);

// The PNG of a 1-bit grey image of width x height (both at least 1): rows holds each row's
// bits packed from the high bit of its first byte, (width + 7) / 8 bytes a row, 1 for white.
// False, with why, when the codec fails.
bool png_encode_grey1(std::uint32_t width, std::uint32_t height, const std::vector<unsigned char>& rows,
                      std::string& png, std::string& why);

} // namespace dos::host
