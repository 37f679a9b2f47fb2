// pixsrc's packing kernels, one file per processor with the same names in each, chosen here:
// pack_sse2.h where the compiler has SSE2 (every x86-64 compiler has it: gcc and clang say so
// with __SSE2__, MSVC with _M_X64 or _M_IX86_FP), pack_portable.h in 64-bit words on every other
// host, and wherever PIXSRC_PORTABLE is defined (pixsrc_portable and fuzz_pixsrc_portable, which
// run it on this host too).
//
// pack_blocks(text, n_chars, p, put) packs the text of a row sixteen characters, two bytes, at a
// time, as far as whole blocks of it go: pixel k ('*' at text[k]) is bit 7 - k % 8 of byte k / 8.
// It writes each pair of bytes with out = put(out, left, right), their codes in code_hex's sense,
// out starting at p, leaves p at the end and returns the characters packed. (The output pointer
// is a local: through a reference it would be stored and loaded again around each of put's
// stores.) The text ends at n_chars or at its first NUL, whichever comes first; the caller packs
// the rest one character at a time. pack_whole_blocks(text, n_chars, n_text, p, put) packs every
// block of a text whose n_chars, a multiple of 16, hold none of the bytes that end the usual case
// of a row (holds_row_end), for less work per block; false when they hold one.
#pragma once

#include "hex_text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pixsrc {

// The bytes that end the usual case of a row: true when its n_chars hold a NUL (the end of its
// text), or a carriage return or Ctrl-Z (the reader's text not yet text mode's), or when a line
// feed comes among the first n_text (the line is shorter). Asked only when a quick look found a
// control character there, which other control characters are too.
inline bool holds_row_end(const char* text, std::size_t n_chars, std::size_t n_text)
{
    return std::memchr(text, '\0', n_chars) || std::memchr(text, '\r', n_chars) || std::memchr(text, 0x1a, n_chars) ||
           std::memchr(text, '\n', std::min(n_chars, n_text));
}

} // namespace pixsrc

#if !defined(PIXSRC_PORTABLE) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define PIXSRC_SSE2 1
#include "pack_sse2.h"
#else
#include "pack_portable.h"
#endif
