// The text of pixsrc's values: the widths of "0x%02x," and "0x%04x," and of a row's end, and the
// tables that put down the text of a byte with one copy.
#pragma once

#include <cstddef>

namespace pixsrc {

// The widths of the text: a byte's value "0x%02x,", a word's "0x%04x,", the low half of a word and
// its comma "%02x,", and the end of a row "\n  ". A pair of bytes takes at most two bytes' values,
// in either form. Each entry of byte_text is padded to text_copy characters.
inline constexpr std::size_t byte_text_width = 5;
inline constexpr std::size_t word_text_width = 7;
inline constexpr std::size_t low_text_width = 3;
inline constexpr std::size_t pair_text_width = 2 * byte_text_width;
inline constexpr char row_end[] = "\n  ";
inline constexpr std::size_t row_end_width = sizeof row_end - 1;
inline constexpr std::size_t text_copy = 8;

// The width of a value's text in the byte or (words_p) the word form.
constexpr std::size_t value_text_width(bool words_p)
{
    return words_p ? word_text_width : byte_text_width;
}

// b with its bits in the opposite order.
constexpr unsigned reversed_bits(unsigned b)
{
    unsigned r = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
        if (b & (1u << bit))
            r |= 0x80u >> bit;
    return r;
}

// byte_text[c] is the text "0x%02x," gives for the byte of code c, padded to text_copy characters
// so that one 8-byte copy puts it down (the bytes of padding are overwritten by what follows).
// pair_text[c] is "%02x," for it, padded to 4: the low half and comma of a word. The code of a
// byte is the byte itself, or what a packing gathers more cheaply: on SSE2 the byte with its
// bits the other way round (the mask of its eight characters, bit k for character k), in the
// portable packing the complement of that mask (a bit for each character that is not '*').
struct hex_tables {
    char byte_text[256][text_copy];
    char pair_text[256][4];
};
enum class code { byte, mask, not_mask };
constexpr hex_tables make_hex_tables(code kind)
{
    constexpr char digits[] = "0123456789abcdef";
    hex_tables t{};
    for (unsigned c = 0; c < 256; ++c) {
        const unsigned b = kind == code::mask ? reversed_bits(c) : kind == code::not_mask ? reversed_bits(~c & 0xff) : c;
        const char hi = digits[b >> 4], lo = digits[b & 15];
        const char byte_text[byte_text_width] = {'0', 'x', hi, lo, ','};
        const char pair_text[low_text_width] = {hi, lo, ','};
        for (std::size_t i = 0; i < byte_text_width; ++i)
            t.byte_text[c][i] = byte_text[i];
        for (std::size_t i = 0; i < low_text_width; ++i)
            t.pair_text[c][i] = pair_text[i];
    }
    return t;
}
inline constexpr hex_tables hex = make_hex_tables(code::byte);

} // namespace pixsrc
