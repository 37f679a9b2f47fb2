#include "keyevent.h"

#include "keycode.h"

#include <algorithm>
#include <iterator>

namespace dos {

namespace {

// The virtual key codes and control key state bits of the Windows console, with the values of
// the Windows headers, which this file does without.
enum : std::uint16_t {
    vk_back = 0x08, vk_tab = 0x09, vk_return = 0x0d, vk_shift = 0x10, vk_control = 0x11,
    vk_menu = 0x12, vk_capital = 0x14, vk_escape = 0x1b, vk_space = 0x20, vk_prior = 0x21,
    vk_next = 0x22, vk_end = 0x23, vk_home = 0x24, vk_left = 0x25, vk_up = 0x26,
    vk_right = 0x27, vk_down = 0x28, vk_insert = 0x2d, vk_delete = 0x2e,
    vk_0 = 0x30, vk_a = 0x41, vk_lwin = 0x5b, vk_rwin = 0x5c, vk_apps = 0x5d,
    vk_numpad0 = 0x60, vk_multiply = 0x6a, vk_add = 0x6b, vk_subtract = 0x6d,
    vk_decimal = 0x6e, vk_f1 = 0x70, vk_numlock = 0x90, vk_scroll = 0x91,
    vk_lshift = 0xa0, vk_rshift = 0xa1, vk_lcontrol = 0xa2, vk_rcontrol = 0xa3,
    vk_lmenu = 0xa4, vk_rmenu = 0xa5,
    vk_oem_1 = 0xba, vk_oem_plus = 0xbb, vk_oem_comma = 0xbc, vk_oem_minus = 0xbd,
    vk_oem_period = 0xbe, vk_oem_2 = 0xbf, vk_oem_3 = 0xc0, vk_oem_4 = 0xdb, vk_oem_5 = 0xdc,
    vk_oem_6 = 0xdd, vk_oem_7 = 0xde,
};

enum : std::uint32_t {
    right_alt_pressed = 0x0001, left_alt_pressed = 0x0002, right_ctrl_pressed = 0x0004,
    left_ctrl_pressed = 0x0008, shift_pressed = 0x0010,
};

// Keys that only change what other keys do: never a keystroke of their own.
constexpr std::uint16_t modifier_keys[] = {
    vk_shift, vk_control, vk_menu, vk_capital, vk_numlock, vk_scroll, vk_lwin, vk_rwin,
    vk_apps, vk_lshift, vk_rshift, vk_lcontrol, vk_rcontrol, vk_lmenu, vk_rmenu,
};

// The virtual keys that are not a letter, a digit or a function key. The OEM keys are named by
// their place on a US keyboard. The keypad's keys come as these with Num Lock on; with it off
// (or with Shift) they come as the cursor and editing keys, and keypad Enter and / as Enter
// and /, whose codes the standard read returns for them too.
constexpr struct {
    std::uint16_t vk;
    key k;
} named_keys[] = {
    {vk_back, key::backspace}, {vk_tab, key::tab}, {vk_return, key::enter},
    {vk_escape, key::esc}, {vk_space, key::space}, {vk_prior, key::page_up},
    {vk_next, key::page_down}, {vk_end, key::end}, {vk_home, key::home}, {vk_left, key::left},
    {vk_up, key::up}, {vk_right, key::right}, {vk_down, key::down}, {vk_insert, key::insert},
    {vk_delete, key::del}, {vk_oem_1, key::semicolon}, {vk_oem_plus, key::equals},
    {vk_oem_comma, key::comma}, {vk_oem_minus, key::minus}, {vk_oem_period, key::period},
    {vk_oem_2, key::slash}, {vk_oem_3, key::grave}, {vk_oem_4, key::left_bracket},
    {vk_oem_5, key::backslash}, {vk_oem_6, key::right_bracket}, {vk_oem_7, key::apostrophe},
    {vk_decimal, key::kp_period}, {vk_multiply, key::kp_star}, {vk_subtract, key::kp_minus},
    {vk_add, key::kp_plus},
};

// The key of a virtual key code; false for keys the code table does not have.
bool virtual_key(std::uint16_t vk, key& k)
{
    if (vk >= vk_a && vk < vk_a + 26) {
        k = static_cast<key>(static_cast<unsigned>(key::a) + (vk - vk_a));
        return true;
    }
    if (vk >= vk_0 && vk < vk_0 + 10) {
        k = static_cast<key>(static_cast<unsigned>(key::digit_0) + (vk - vk_0));
        return true;
    }
    if (vk >= vk_numpad0 && vk < vk_numpad0 + 10) {
        k = static_cast<key>(static_cast<unsigned>(key::kp_0) + (vk - vk_numpad0));
        return true;
    }
    if (vk >= vk_f1 && vk < vk_f1 + 12) {
        k = static_cast<key>(static_cast<unsigned>(key::f1) + (vk - vk_f1));
        return true;
    }
    const auto it = std::find_if(std::begin(named_keys), std::end(named_keys),
                                 [vk](const auto& n) { return n.vk == vk; });
    if (it == std::end(named_keys))
        return false;
    k = it->k;
    return true;
}

// The key of a PC scan code: the high byte of the key's code alone is its scan code.
bool scan_key(std::uint16_t scan, key& k)
{
    if (scan == 0)
        return false;
    for (unsigned i = 0; i <= static_cast<unsigned>(last_key); ++i) {
        const key candidate = static_cast<key>(i);
        if (bios_code(candidate, 0) >> 8 == scan) {
            k = candidate;
            return true;
        }
    }
    return false;
}

// Keys that type a character: without Ctrl or Alt they count by what they type, so a key of
// this kind that typed nothing (a dead key, waiting for the next) is no keystroke yet.
bool types_character(key k)
{
    return k < key::space;
}

// The keypad's own keys (Num Lock on), which the console reports with the character they type:
// the key counts, as the standard read returns its own code for it (keypad 7: 0x4737).
bool keypad_key(key k)
{
    return k >= key::kp_0;
}

// A character typed: the US key that types it, or its code page 437 code.
std::uint16_t character_code(char16_t c)
{
    if (c < 0x80) {
        key_mods km{};
        return char_key(static_cast<unsigned char>(c), km) ? bios_code(km.k, km.mods) : 0;
    }
    return cp437_code(c);
}

} // namespace

std::uint16_t console_key_code(const console_key_event& event)
{
    const std::uint16_t vk = event.virtual_key;
    const char16_t c = event.character;
    // Alt held while keypad digits spell a character code: the character comes with the
    // release of Alt.
    if (!event.key_down)
        return vk == vk_menu ? character_code(c) : 0;
    if (std::find(std::begin(modifier_keys), std::end(modifier_keys), vk) !=
        std::end(modifier_keys))
        return 0;

    const bool ctrl = (event.control_state & (left_ctrl_pressed | right_ctrl_pressed)) != 0;
    const bool alt = (event.control_state & (left_alt_pressed | right_alt_pressed)) != 0;
    const bool shift = (event.control_state & shift_pressed) != 0;
    key k{};
    const bool known = vk != 0 ? virtual_key(vk, k) : scan_key(event.scan_code, k);
    const bool printable = c >= 0x20 && c != 0x7f;
    if (printable && ctrl == alt && !(known && keypad_key(k))) // neither, or both for AltGr
        return character_code(c);
    if (!known)
        return 0;
    if (types_character(k) && !ctrl && !alt)
        return 0;
    return bios_code(k, (shift ? mod_shift : 0) | (ctrl ? mod_ctrl : 0) | (alt ? mod_alt : 0));
}

} // namespace dos
