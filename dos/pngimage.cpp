/*
 * Decodes straight into the caller's picture: the codec calls start() with the size, which makes
 * room, then row() with samples that become one set or clear value per pixel. With no copy kept
 * aside, a failure costs the picture's former content.
 */
#include "pngimage.h"

#include "host/pngcodec.h"

#include <cstdint>
#include <new>

namespace dos {

namespace {

// The pixels of the rows a decoder hands over.
class to_picture : public host::png_sink {
public:
    to_picture(picture& p, bool light_set) : p_(p), light_set_(light_set) {}

    bool start(std::uint32_t width, std::uint32_t height, unsigned max, std::string& why) override
    {
        const std::uint64_t n = std::uint64_t{width} * height;
        if (n > p_.pixels.max_size()) {
            why = "too big to hold";
            return false;
        }
        // Drops the old pixels before the new ones are allocated, and any old hot spot.
        p_ = picture{};
        try {
            p_.pixels.assign(static_cast<std::size_t>(n), 0);
        } catch (const std::bad_alloc&) {
            why = "too big to hold";
            return false;
        }
        p_.width = width;
        p_.height = height;
        max_ = max;
        return true;
    }

    void row(std::uint32_t y, const std::uint16_t* rgba) override
    {
        unsigned char* out = p_.pixels.data() + static_cast<std::size_t>(y * p_.width);
        // Four samples a pixel; a solid grey of 100 up to 255 is set, as 200 < 255, unless
        // light_set.
        for (std::uint64_t x = 0; x < p_.width; ++x, rgba += 4)
            out[x] = png_pixel_set(rgba[0], rgba[1], rgba[2], rgba[3], max_, light_set_);
    }

private:
    picture& p_;
    bool light_set_;
    unsigned max_ = 255;
};

} // namespace

bool read_png(std::string_view bytes, picture& p, bool light_set, std::string& why)
{
    to_picture sink(p, light_set);
    if (host::png_decode(bytes, sink, why))
        return true;
    // Rows may have been written before the error; none are left.
    p = picture{};
    return false;
}

} // namespace dos
