// pixsrc's packing kernels with SSE2, which packs sixteen characters with a few instructions
// (packing.h chooses them and says what each does).
#pragma once

#include "hex_text.h"

#include <cstddef>
#include <emmintrin.h>

namespace pixsrc {

// The packing below hands put the masks of the characters, as movemask gathers them: the text
// of a byte is looked up by its mask, which saves turning each mask round first.
inline constexpr hex_tables code_hex = make_hex_tables(code::mask);

// A block at a time: compare with '*' and with NUL and gather one bit per character; each half of
// the mask is the code of a byte (code_hex). A NUL ends the text at its block; the test costs
// next to nothing here.
template <class Put>
std::size_t pack_blocks(const char* text, std::size_t n_chars, char*& p, Put put)
{
    char* out = p;
    const __m128i star = _mm_set1_epi8('*'), nul = _mm_setzero_si128();
    std::size_t k = 0;
    for (; k + 16 <= n_chars; k += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, nul)) != 0)
            break;
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, star)));
        out = put(out, m & 0xff, m >> 8);
    }
    p = out;
    return k;
}

// The blocks of a row whose values all lie in whole blocks, packed the way above, with a look
// for control characters (below a space) in the same pass, the line's own line feed just past
// its first n_text characters left out: true when there is none, or none of those that end the
// usual case (holds_row_end); false otherwise, and what went to put is then of no use.
template <class Put>
bool pack_whole_blocks(const char* text, std::size_t n_chars, std::size_t n_text, char*& p, Put put)
{
    char* out = p;
    const __m128i star = _mm_set1_epi8('*'), space = _mm_set1_epi8(' ');
    __m128i least = _mm_cmpeq_epi8(space, space); // the least byte so far in each place
    std::size_t k = 0;
    for (; k + 16 < n_chars; k += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
        least = _mm_min_epu8(least, c);
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, star)));
        out = put(out, m & 0xff, m >> 8);
    }
    if (k == n_chars)
        return true; // no block at all
    // The last block, where the line's own line feed may lie.
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, star)));
    p = put(out, m & 0xff, m >> 8);
    // The places where a byte is below a space: the least byte below it there.
    const auto below_space = [space](__m128i b) {
        return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(b, space), b))) & 0xffffu;
    };
    const unsigned text_bits = n_text >= k + 16 ? 0xffffu : (1u << (n_text - k)) - 1;
    const unsigned controls = below_space(least) | (below_space(c) & text_bits);
    return controls == 0 || !holds_row_end(text, n_chars, n_text);
}

} // namespace pixsrc
