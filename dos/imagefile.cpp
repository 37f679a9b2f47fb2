#include "imagefile.h"

#include "host/pngcodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace dos {

namespace {

// The size of the image: false when a side of it is more than most.
bool zoomed(const picture& p, unsigned zoom, std::uint64_t most, std::uint64_t& width, std::uint64_t& height)
{
    if (p.width > most / zoom || p.height > most / zoom)
        return false;
    width = p.width * zoom;
    height = p.height * zoom;
    return true;
}

// The rows of the image, each pixel zoom x zoom, bits packed from the high bit of a row's first
// byte, (width + 7) / 8 bytes a row, a set pixel's bit set_bit and the padding 0.
std::vector<unsigned char> bit_rows(const picture& p, unsigned zoom, std::uint64_t width, std::uint64_t height,
                                    bool set_bit)
{
    const std::size_t row_bytes = static_cast<std::size_t>((width + 7) / 8);
    std::vector<unsigned char> rows(row_bytes * static_cast<std::size_t>(height));
    for (std::uint64_t y = 0; y < p.height; ++y) {
        unsigned char* row = rows.data() + static_cast<std::size_t>(y * zoom) * row_bytes;
        for (std::uint64_t x = 0; x < width; ++x)
            if ((p.at(x / zoom, y) != 0) == set_bit)
                row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        for (unsigned copy = 1; copy < zoom; ++copy)
            std::copy(row, row + row_bytes, row + copy * row_bytes);
    }
    return rows;
}

} // namespace

bool png_of(const picture& p, unsigned zoom, std::string& png, std::string& why)
{
    std::uint64_t width, height;
    if (p.width == 0 || p.height == 0) {
        why = "an image without pixels cannot be a PNG";
        return false;
    }
    if (!zoomed(p, zoom, 0x7fffffff, width, height)) {
        why = "too big for a PNG";
        return false;
    }
    // PNG's grey is white at 1, so a set pixel's bit is 0.
    return host::png_encode_grey1(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                  bit_rows(p, zoom, width, height, false), png, why);
}

bool pbm_of(const picture& p, unsigned zoom, std::string& pbm, std::string& why)
{
    std::uint64_t width, height;
    if (!zoomed(p, zoom, UINT32_MAX, width, height)) {
        why = "too big to hold";
        return false;
    }
    char head[64];
    std::snprintf(head, sizeof head, "P4\n%llu %llu\n", static_cast<unsigned long long>(width),
                  static_cast<unsigned long long>(height));
    const std::vector<unsigned char> rows = bit_rows(p, zoom, width, height, true);
    pbm.assign(head);
    pbm.append(reinterpret_cast<const char*>(rows.data()), rows.size());
    return true;
}

} // namespace dos
