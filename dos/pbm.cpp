/*
 * Parses an image held in memory into a local picture and moves it to the caller's only at the
 * very end, so a failed read leaves the old picture untouched. One offset runs forward through the
 * bytes: past the two-byte magic, then the width and the height, then the raster, packed bits or
 * one digit per pixel. Sizes claimed by the header are compared with the bytes that follow before
 * memory is taken for them.
 */
#include "pbm.h"

#include <cstdint>
#include <utility>

namespace dos {

namespace {

// A fixed list, whatever the locale, and negative char values need no cast as they would for
// std::isspace.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Passes white space and comments at bytes[at].
void skip_blanks(std::string_view bytes, std::size_t& at)
{
    // A comment is passed up to its line end, which the next round takes as white space. The
    // offset may end at bytes.size(), so callers test that before they read.
    while (at < bytes.size()) {
        if (is_space(bytes[at]))
            ++at;
        else if (bytes[at] == '#')
            while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r')
                ++at;
        else
            break;
    }
}

// A number of the header at bytes[at], after white space and comments.
bool header_number(std::string_view bytes, std::size_t& at, const char* what, std::uint64_t& n, std::string& why)
{
    skip_blanks(bytes, at);
    if (at == bytes.size() || bytes[at] < '0' || bytes[at] > '9') {
        why = at == bytes.size() ? std::string("cut short before its ") + what : std::string("no ") + what + " in its header";
        return false;
    }
    n = 0;
    for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
        const unsigned d = unsigned(bytes[at] - '0');
        // Tests before multiplying, so that n * 10 + d cannot wrap: 1844674407370955161 may still
        // take a 5, which gives UINT64_MAX, but not a 6.
        if (n > (UINT64_MAX - d) / 10) {
            why = std::string("its ") + what + " is too big";
            return false;
        }
        n = n * 10 + d;
    }
    return true;
}

} // namespace

bool read_pbm(std::string_view bytes, picture& p, std::string& why)
{
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '1' && bytes[1] != '4')) {
        why = "not a PBM image (P1 or P4)";
        return false;
    }
    const bool raw = bytes[1] == '4';
    std::size_t at = 2;
    picture q;
    if (!header_number(bytes, at, "width", q.width, why) || !header_number(bytes, at, "height", q.height, why))
        return false;
    // The raster: in the raw form after one white-space character; each row whole bytes.
    if (raw) {
        if (at == bytes.size() || !is_space(bytes[at])) {
            why = "no white space after its height";
            return false;
        }
        // Just one byte is passed: a next one that looks like white space is already pixels.
        ++at;
        // Rounds up without width + 7, which could wrap: a width of 10 gives 1 + 1 = 2 bytes.
        const std::uint64_t row_bytes = q.width / 8 + (q.width % 8 != 0), have = bytes.size() - at;
        // Divides, as the product could wrap: 10 x 3 pixels need 6 bytes, and with 5 there 3 > 5 /
        // 2 refuses them. This also keeps width * height below within 8 pixels for each byte
        // present.
        if (row_bytes != 0 && q.height > have / row_bytes) {
            why = "cut short: " + std::to_string(q.width) + " x " + std::to_string(q.height) + " pixels take " +
                  (q.height > UINT64_MAX / row_bytes ? std::string("more") : std::to_string(q.height * row_bytes)) +
                  " bytes, " + std::to_string(have) + " follow its header";
            return false;
        }
        // Such rows take no bytes, so the size check lets through any number of them.
        if (row_bytes == 0 && q.height != 0) {
            why = "rows of no pixels: the width is 0 and the height " + std::to_string(q.height);
            return false;
        }
        q.pixels.resize(static_cast<std::size_t>(q.width * q.height));
        for (std::uint64_t y = 0; y < q.height; ++y)
            for (std::uint64_t x = 0; x < q.width; ++x) {
                const unsigned char b = static_cast<unsigned char>(bytes[static_cast<std::size_t>(at + y * row_bytes + x / 8)]);
                // The highest bit comes first: x = 10 reads byte 1 of its row, shifted right by 7
                // - 2 = 5.
                q.pixels[static_cast<std::size_t>(y * q.width + x)] = (b >> (7 - x % 8)) & 1;
            }
    } else {
        // The plain form: a digit for each pixel, white space and comments between any two.
        if (q.width != 0 && q.height > (bytes.size() - at) / q.width) { // a byte for each pixel at least
            why = "cut short: " + std::to_string(q.width) + " x " + std::to_string(q.height) + " pixels, " +
                  std::to_string(bytes.size() - at) + " bytes follow its header";
            return false;
        }
        if (q.width == 0 && q.height != 0) {
            why = "rows of no pixels: the width is 0 and the height " + std::to_string(q.height);
            return false;
        }
        // Cannot wrap, since the check above holds it to the bytes left; 0 x 0 gives an empty
        // picture.
        const std::uint64_t n = q.width * q.height;
        q.pixels.resize(static_cast<std::size_t>(n));
        for (std::uint64_t k = 0; k < n; ++k) {
            skip_blanks(bytes, at);
            if (at == bytes.size()) {
                why = "cut short: " + std::to_string(k) + " of its " + std::to_string(n) + " pixels";
                return false;
            }
            if (bytes[at] != '0' && bytes[at] != '1') {
                // No division by zero: the loop runs only when n, and so the width, is not 0. With
                // width 4, pixel 6 is row 1, column 2.
                why = "pixel " + std::to_string(k) + " (row " + std::to_string(k / q.width) + ", column " +
                      std::to_string(k % q.width) + ") is neither 0 nor 1";
                return false;
            }
            q.pixels[static_cast<std::size_t>(k)] = bytes[at++] == '1';
        }
    }
    p = std::move(q);
    return true;
}

} // namespace dos
