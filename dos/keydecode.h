// From the bytes a terminal sends for a keystroke to the 16-bit code that the PC BIOS standard
// keyboard read (interrupt 16h, function 00h) returns for the same key on a US keyboard: scan
// code in the high byte, character code in the low byte.
//
// decode_key is a pure function of the bytes received so far and of whether the short wait for
// more of them ran out, so it is tested, and can be fuzzed, without a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dos {

// The keys of a US PC keyboard that a terminal can report, in the order of the code table.
enum class key : std::uint8_t {
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    digit_0, digit_1, digit_2, digit_3, digit_4, digit_5, digit_6, digit_7, digit_8, digit_9,
    grave, minus, equals, left_bracket, right_bracket, backslash, semicolon, apostrophe,
    comma, period, slash,
    space, enter, esc, backspace, tab,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    up, down, left, right, home, end, page_up, page_down, insert, del,
};

// Modifier keys held with a key, as terminals count them: the modifier parameter of an escape
// sequence is 1 plus the sum of these.
inline constexpr unsigned mod_shift = 1, mod_alt = 2, mod_ctrl = 4;

// The code of key with the modifiers held, or 0 when the standard read never returns that
// keystroke. With several modifiers, Alt takes precedence over Ctrl, and Ctrl over Shift.
std::uint16_t bios_code(key k, unsigned mods);

// A byte string that one terminal sends for a key (from its terminal description).
struct key_string {
    std::string bytes;
    key k;
    unsigned mods;
};

enum class decode_status {
    code,       // a keystroke the read returns: code holds it, used the bytes it took
    need_more,  // the bytes so far begin a keystroke: wait for more
    skip,       // the first used bytes are no keystroke the read returns: drop them
};

struct decoded {
    decode_status status;
    std::uint16_t code;  // for decode_status::code
    std::size_t used;    // bytes taken from the front of the input; 0 when more are needed
};

// Decodes the keystroke at the front of input, the bytes received from the terminal and not yet
// decoded. timed_out tells that the wait for further bytes ran out, so an incomplete sequence is
// all there is: then the result for non-empty input is never need_more (a lone ESC is the Esc
// key). Sequences that terminal_keys lists are tried before the built-in ones. For code and
// skip, used is at least 1 and at most input.size(). Empty input always needs more.
decoded decode_key(std::string_view input, bool timed_out,
                   std::span<const key_string> terminal_keys = {});

} // namespace dos
