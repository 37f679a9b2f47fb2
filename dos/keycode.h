// The keys of a US PC keyboard and the 16-bit code that the PC BIOS standard keyboard read
// (interrupt 16h, function 00h) returns for each: scan code in the high byte, character code in
// the low byte. Every keyboard back end turns what it receives into a key and its modifiers, and
// so into the same code.
#pragma once

#include <cstdint>

namespace dos {

// The keys of a US PC keyboard that a terminal or console can report, in the order of the code
// table.
enum class key : std::uint8_t {
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    digit_0, digit_1, digit_2, digit_3, digit_4, digit_5, digit_6, digit_7, digit_8, digit_9,
    grave, minus, equals, left_bracket, right_bracket, backslash, semicolon, apostrophe,
    comma, period, slash,
    space, enter, esc, backspace, tab,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    up, down, left, right, home, end, page_up, page_down, insert, del,
    // The numeric keypad's own keys, with Num Lock on (keypad Enter and / return the same codes
    // as Enter and /, and its cursor keys the same as the gray ones).
    kp_0, kp_1, kp_2, kp_3, kp_4, kp_5, kp_6, kp_7, kp_8, kp_9, kp_period,
    kp_star, kp_minus, kp_plus,
};
inline constexpr key last_key = key::kp_plus;

// Modifier keys held with a key, as terminals count them: the modifier parameter of an escape
// sequence is 1 plus the sum of these.
inline constexpr unsigned mod_shift = 1, mod_alt = 2, mod_ctrl = 4;

struct key_mods {
    key k;
    unsigned mods;
};

// The code of key with the modifiers held, or 0 when the standard read never returns that
// keystroke. With several modifiers, Alt takes precedence over Ctrl, and Ctrl over Shift.
std::uint16_t bios_code(key k, unsigned mods);

// The key that types the printable ASCII character c (0x20 to 0x7E), with Shift when it is the
// shifted one. False for any other byte.
bool char_key(unsigned char c, key_mods& km);

// The code page 437 code (0x80 to 0xFF) of the Unicode character cp, or 0 when that code page
// has no such character.
std::uint16_t cp437_code(unsigned long cp);

} // namespace dos
