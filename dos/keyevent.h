// From a key event of the Windows console to the code that the PC BIOS standard keyboard read
// returns for the same key on a US keyboard (keycode.h).
//
// console_key_code is a pure function of the event's fields, so it is tested without a console
// (and without the Windows headers: the event is the kit's own copy of the fields it needs).
#pragma once

#include <cstdint>

namespace dos {

// The fields of a KEY_EVENT_RECORD that the mapping looks at.
struct console_key_event {
    bool key_down;                   // bKeyDown
    std::uint16_t virtual_key;       // wVirtualKeyCode
    std::uint16_t scan_code;         // wVirtualScanCode
    char16_t character;              // uChar.UnicodeChar: what the key typed, 0 for none
    std::uint32_t control_state;     // dwControlKeyState
};

// The code of the keystroke, or 0 when it is none that the standard read returns: key releases
// (except the release of Alt that ends a character typed as Alt with keypad digits), Shift,
// Ctrl, Alt, the lock and Windows keys alone, dead keys, keys and combinations without a code.
//
// A key that types a character with neither Ctrl nor Alt held is that character, as the
// terminal decoder takes it: the US key that types it (char_key), or its code page 437 code.
// AltGr arrives as Ctrl and Alt held together; with a character it stays the character typed.
// The keypad's own keys count as themselves (keypad 7 with Num Lock: 0x4737). Every other key
// is its virtual key (or, where that is 0, its scan code) with the modifiers held, through the
// one code table (bios_code).
std::uint16_t console_key_code(const console_key_event& event);

} // namespace dos
