// pixsrc's packing kernels in 64-bit words, for every host without SSE2 (packing.h chooses them
// and says what each does).
#pragma once

#include "hex_text.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pixsrc {

// Eight characters in a 64-bit word, character k in byte k (bits 8k to 8k + 7) on every host: a
// single load on a little-endian machine, its bytes turned round on a big-endian one.
inline std::uint64_t load8(const char* s)
{
    std::uint64_t w;
    std::memcpy(&w, s, sizeof w);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t r = 0;
        for (int k = 0; k < 8; ++k, w >>= 8)
            r = r << 8 | (w & 0xff);
        w = r;
    }
    return w;
}

// The packing below hands put the complements of the masks, which take fewer steps.
inline constexpr hex_tables code_hex = make_hex_tables(code::not_mask);

inline constexpr std::uint64_t ones = 0x0101010101010101u;  // 0x01 in every byte
inline constexpr std::uint64_t highs = 0x8080808080808080u; // the high bit of every byte
inline constexpr std::uint64_t lows = 0x7f7f7f7f7f7f7f7fu;  // the other seven bits
inline constexpr std::uint64_t stars = ones * '*';

// The high bits of y, at 8k + 7 for byte k, gathered into a byte, bit k from byte k: each bit
// of the multiplier (at 7j) adds a copy of y shifted by 7j, so the bit of byte k lands at
// 8k + 7 + 7j; at j = 7 - k that is 56 + k, in the top byte, and no two of the 64 copies of
// bits ever land in one position (8k + 7j names k and j), so nothing carries.
inline unsigned char gather_highs(std::uint64_t y)
{
    return static_cast<unsigned char>((y * 0x0002040810204081u) >> 56);
}

// The code of the byte of the eight characters of w, bit k set where character k is not '*'.
// Bytes equal to '*' become 0 under the xor; adding 0x7f to the low seven bits of a byte sets
// its high bit unless all seven are 0, never carrying into the next byte, and the or sets it
// where the byte's own high bit is set, so the high bits mark exactly the bytes that are not
// '*'.
inline unsigned char star_code(std::uint64_t w)
{
    const std::uint64_t x = w ^ stars;
    return gather_highs((((x & lows) + lows) | x) & highs);
}

// The same for a word none of whose bytes has its high bit set, as '*' has not: then no byte of
// the xor has it either, and adding 0x7f to a byte sets it unless the byte is 0, without a carry.
inline unsigned char star_code_7bit(std::uint64_t w)
{
    return gather_highs(((w ^ stars) + lows) & highs);
}

// Two words at a time. The end of the text is found first, in one search of the row: a test
// for NUL in every word would cost as much again as the packing.
template <class Put>
std::size_t pack_blocks(const char* text, std::size_t n_chars, char*& p, Put put)
{
    const void* nul = std::memchr(text, '\0', n_chars);
    if (nul)
        n_chars = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    std::size_t k = 0;
    char* out = p;
    for (; k + 16 <= n_chars; k += 16)
        out = put(out, star_code(load8(text + k)), star_code(load8(text + k + 8)));
    p = out;
    return k;
}

// With highs, not zero when a byte of w is below a space or has its high bit set: subtracting
// 0x20 from each byte sets the high bit of one below a space, and a borrow into the next byte
// comes only from such a byte; the or adds the bytes' own high bits. The mask is left to the
// caller, once for a whole row.
inline std::uint64_t unusual_of(std::uint64_t w)
{
    return (w - ones * ' ') | w;
}

// The first n bytes of a word (all of them from 8 on).
inline std::uint64_t first_bytes(std::size_t n)
{
    return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << 8 * n) - 1;
}

// The blocks of a row whose values all lie in whole blocks, packed as seven-bit text with a look
// for other bytes in the same pass, the line's own line feed just past its first n_text
// characters left out. A row that holds a control character or a byte with its high bit set is
// packed again the exact way, unless it holds one of the bytes that end the usual case
// (holds_row_end): false then, and what went to put is of no use.
template <class Put>
bool pack_whole_blocks(const char* text, std::size_t n_chars, std::size_t n_text, char*& p, Put put)
{
    if (n_chars == 0)
        return true;
    char* out = p;
    std::uint64_t unusual = 0;
    std::size_t k = 0;
    for (; k + 16 < n_chars; k += 16) {
        const std::uint64_t left = load8(text + k), right = load8(text + k + 8);
        unusual |= unusual_of(left) | unusual_of(right);
        out = put(out, star_code_7bit(left), star_code_7bit(right));
    }
    // The last block, where the line's own line feed may lie.
    const std::uint64_t left = load8(text + k), right = load8(text + k + 8);
    const std::size_t n = std::min<std::size_t>(n_text - k, 16);
    unusual |= (unusual_of(left) & first_bytes(n)) | (unusual_of(right) & first_bytes(n > 8 ? n - 8 : 0));
    if ((unusual & highs) == 0) {
        p = put(out, star_code_7bit(left), star_code_7bit(right));
        return true;
    }
    if (holds_row_end(text, n_chars, n_text))
        return false;
    pack_blocks(text, n_chars, p, put); // from p again; no NUL stops it
    return true;
}

} // namespace pixsrc
