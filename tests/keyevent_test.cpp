// The Windows console's key events, in, the codes of the BIOS standard keyboard read, out: the
// same keys as the terminal decoder's tests, as the console reports them. No console is
// involved; the virtual keys, scan codes and state bits are the documented values.
#include "keycode.h"
#include "keyevent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// dwControlKeyState bits.
constexpr std::uint32_t ralt = 0x0001, lalt = 0x0002, rctrl = 0x0004, lctrl = 0x0008,
                        shift = 0x0010, numlock = 0x0020, capslock = 0x0080, enhanced = 0x0100;

// One event as the console would report it, with the code that console_key_code must give for it.
// The rows are aggregates, so the order of the fields is the order of the values in every table
// below.
struct event_case {
    const char* what;
    // The virtual key and the scan code of the event. Either may be 0 when the console does not
    // tell the key, as in the rows for VK_PACKET and for wine.
    std::uint16_t vk, scan;
    // A UTF-16 unit, 0 when the key types no character. A 0 alone does not settle the result:
    // Ctrl+2 comes with 0 and gives 0x0300, Ctrl+1 comes with 0 and gives nothing.
    char16_t ch;
    std::uint32_t state;
    unsigned code; // 0: no keystroke
    // Last and with a default, so that rows for a pressed key leave it out and only the releases
    // spell out false.
    bool down = true;
};

// Runs every row of a table even after a mismatch, since EXPECT_EQ does not return. The text in
// what is the way to tell which row failed.
void expect_codes(const std::vector<event_case>& cases)
{
    for (const auto& c : cases) {
        // The event takes down first, while a row has it last. vk and scan have the same type, so
        // swapping them here would still compile and only show as wrong codes.
        const dos::console_key_event e{c.down, c.vk, c.scan, c.ch, c.state};
        // std::hex stays in force for all the numbers that follow it. The character is converted
        // to unsigned so that its code is printed in hex like the rest.
        EXPECT_EQ(dos::console_key_code(e), c.code)
            << c.what << std::hex << ": vk 0x" << c.vk << ", scan 0x" << c.scan << ", char 0x"
            << unsigned(c.ch) << ", state 0x" << c.state << ", want 0x" << c.code;
    }
}

// A code holds the scan code in its high byte and the ASCII character in its low byte: a is
// 0x1e61, scan code 0x1e with 0x61. Shift changes the low byte alone, so A is 0x1e41.
TEST(ConsoleKeyMap, TypedCharacters)
{
    // For a typed character the high byte comes from the US key that types it, not from the event.
    // The German # arrives with scan code 0x2b and must give 0x0423, the US 3 key's 0x04 with
    // 0x23. Keypad digits keep their own scan code, and with Ctrl they count as the editing key on
    // the same cap: Ctrl+keypad 1 gives 0x7500 like Ctrl+End, and Ctrl+keypad 8 gives nothing like
    // Ctrl+Up.
    expect_codes({
        {"a", 0x41, 0x1e, u'a', 0, 0x1e61}, {"A", 0x41, 0x1e, u'A', shift, 0x1e41},
        {"A with Caps Lock", 0x41, 0x1e, u'A', capslock, 0x1e41},
        {"z", 0x5a, 0x2c, u'z', 0, 0x2c7a}, {"Z", 0x5a, 0x2c, u'Z', shift, 0x2c5a},
        {"1", 0x31, 0x02, u'1', 0, 0x0231}, {"!", 0x31, 0x02, u'!', shift, 0x0221},
        {"2", 0x32, 0x03, u'2', 0, 0x0332}, {"@", 0x32, 0x03, u'@', shift, 0x0340},
        {"0", 0x30, 0x0b, u'0', 0, 0x0b30}, {")", 0x30, 0x0b, u')', shift, 0x0b29},
        {"^", 0x36, 0x07, u'^', shift, 0x075e}, {"-", 0xbd, 0x0c, u'-', 0, 0x0c2d},
        {"_", 0xbd, 0x0c, u'_', shift, 0x0c5f}, {"=", 0xbb, 0x0d, u'=', 0, 0x0d3d},
        {"+", 0xbb, 0x0d, u'+', shift, 0x0d2b}, {"`", 0xc0, 0x29, u'`', 0, 0x2960},
        {"~", 0xc0, 0x29, u'~', shift, 0x297e}, {"[", 0xdb, 0x1a, u'[', 0, 0x1a5b},
        {"{", 0xdb, 0x1a, u'{', shift, 0x1a7b}, {"]", 0xdd, 0x1b, u']', 0, 0x1b5d},
        {"}", 0xdd, 0x1b, u'}', shift, 0x1b7d}, {"\\", 0xdc, 0x2b, u'\\', 0, 0x2b5c},
        {"|", 0xdc, 0x2b, u'|', shift, 0x2b7c}, {";", 0xba, 0x27, u';', 0, 0x273b},
        {":", 0xba, 0x27, u':', shift, 0x273a}, {"'", 0xde, 0x28, u'\'', 0, 0x2827},
        {"\"", 0xde, 0x28, u'"', shift, 0x2822}, {",", 0xbc, 0x33, u',', 0, 0x332c},
        {"<", 0xbc, 0x33, u'<', shift, 0x333c}, {".", 0xbe, 0x34, u'.', 0, 0x342e},
        {">", 0xbe, 0x34, u'>', shift, 0x343e}, {"/", 0xbf, 0x35, u'/', 0, 0x352f},
        {"?", 0xbf, 0x35, u'?', shift, 0x353f}, {"space", 0x20, 0x39, u' ', 0, 0x3920},
        {"Shift+space", 0x20, 0x39, u' ', shift, 0x3920},
        // A layout other than US: the character typed counts, as on a terminal (a German
        // keyboard's Z key is VK_Z at the place of the US Y; its '#' key is VK_OEM_2).
        {"German z", 0x5a, 0x15, u'z', 0, 0x2c7a}, {"German #", 0xbf, 0x2b, u'#', 0, 0x0423},
        // The keypad's own keys (Num Lock on) are themselves, not the character they type;
        // keypad / has the code of /.
        {"keypad 7", 0x67, 0x47, u'7', numlock, 0x4737},
        {"keypad 0", 0x60, 0x52, u'0', numlock, 0x5230},
        {"keypad 5", 0x65, 0x4c, u'5', numlock, 0x4c35},
        {"keypad .", 0x6e, 0x53, u'.', numlock, 0x532e},
        {"keypad *", 0x6a, 0x37, u'*', numlock, 0x372a},
        {"keypad -", 0x6d, 0x4a, u'-', numlock, 0x4a2d},
        {"keypad +", 0x6b, 0x4e, u'+', numlock, 0x4e2b},
        {"Ctrl+keypad 1", 0x61, 0x4f, 0, numlock | lctrl, 0x7500},
        {"Ctrl+keypad 9", 0x69, 0x49, 0, numlock | lctrl, 0x8400},
        {"Ctrl+keypad 8", 0x68, 0x48, 0, numlock | lctrl, 0},
        {"keypad /", 0x6f, 0x35, u'/', numlock | enhanced, 0x352f},
        {"Shift+keypad 7, Num Lock on", 0x24, 0x47, 0, numlock | shift, 0x4700},
        // A character that only the console knows the key of (VK_PACKET, or wine's 0).
        {"VK_PACKET x", 0xe7, 0, u'x', 0, 0x2d78}, {"no key, x", 0, 0, u'x', 0, 0x2d78},
    });
}

// With Ctrl the low byte becomes the control character and the scan code stays: Ctrl+A is 0x1e01,
// with or without Shift.
TEST(ConsoleKeyMap, ControlKeysAndTheirControlCharacters)
{
    // The reported character cannot simply be copied into the low byte. Shift+Tab arrives with
    // 0x09 but must give 0x0f00, and Esc must give 0x011b even when it arrives with character 0.
    expect_codes({
        {"Ctrl+A", 0x41, 0x1e, 0x01, lctrl, 0x1e01},
        {"Ctrl+C", 0x43, 0x2e, 0x03, lctrl, 0x2e03}, // a key, not a break
        {"Ctrl+Q", 0x51, 0x10, 0x11, rctrl, 0x1011}, {"Ctrl+S", 0x53, 0x1f, 0x13, lctrl, 0x1f13},
        {"Ctrl+Z", 0x5a, 0x2c, 0x1a, lctrl, 0x2c1a},
        {"Ctrl+Shift+A", 0x41, 0x1e, 0x01, lctrl | shift, 0x1e01},
        {"Ctrl+2", 0x32, 0x03, 0x00, lctrl, 0x0300},
        {"Ctrl+Shift+2", 0x32, 0x03, 0x00, lctrl | shift, 0x0300}, // wine's NUL
        {"Ctrl+6", 0x36, 0x07, 0x1e, lctrl, 0x071e}, {"Ctrl+-", 0xbd, 0x0c, 0x1f, lctrl, 0x0c1f},
        {"Ctrl+[", 0xdb, 0x1a, 0x1b, lctrl, 0x1a1b}, {"Ctrl+]", 0xdd, 0x1b, 0x1d, lctrl, 0x1b1d},
        {"Ctrl+\\", 0xdc, 0x2b, 0x1c, lctrl, 0x2b1c},
        {"Ctrl+space", 0x20, 0x39, u' ', lctrl, 0x3920},
        {"Ctrl+1", 0x31, 0x02, 0, lctrl, 0}, {"Ctrl+=", 0xbb, 0x0d, 0, lctrl, 0},
        {"Backspace", 0x08, 0x0e, 0x08, 0, 0x0e08},
        {"Ctrl+Backspace", 0x08, 0x0e, 0x7f, lctrl, 0x0e7f},
        {"Tab", 0x09, 0x0f, 0x09, 0, 0x0f09}, {"Shift+Tab", 0x09, 0x0f, 0x09, shift, 0x0f00},
        {"Ctrl+Tab", 0x09, 0x0f, 0, lctrl, 0},
        {"Enter", 0x0d, 0x1c, 0x0d, 0, 0x1c0d}, {"Ctrl+Enter", 0x0d, 0x1c, 0x0a, lctrl, 0x1c0a},
        {"keypad Enter", 0x0d, 0x1c, 0x0d, enhanced, 0x1c0d},
        {"Esc", 0x1b, 0x01, 0x1b, 0, 0x011b}, {"Esc as wine sends it", 0x1b, 0x01, 0, 0, 0x011b},
        {"Shift+Esc", 0x1b, 0x01, 0x1b, shift, 0x011b},
    });
}

// Alt leaves the low byte 0. Letters keep their scan code, so Alt+a is 0x1e00, but the digit row
// moves to a run of its own: Alt+1 is 0x7800, Alt+9 is 0x8000, then 0, - and = follow up to
// 0x8300. Alt+space is the exception and stays 0x3920.
TEST(ConsoleKeyMap, AltWithAKey)
{
    // The character is ignored under Alt alone, as wine's Alt+a with u'a' shows. The release of
    // Alt is the one release here that gives a code, and only when it carries a character; its
    // state no longer has an Alt bit, so the virtual key 0x12 has to identify it.
    expect_codes({
        {"Alt+a", 0x41, 0x1e, 0, lalt, 0x1e00},
        {"Alt+a as wine sends it", 0x41, 0x1e, u'a', lalt, 0x1e00},
        {"Alt+A", 0x41, 0x1e, 0, lalt | shift, 0x1e00}, {"Alt+Q", 0x51, 0x10, 0, lalt, 0x1000},
        {"Alt+M", 0x4d, 0x32, 0, lalt, 0x3200}, {"Alt+1", 0x31, 0x02, 0, lalt, 0x7800},
        {"Alt+0", 0x30, 0x0b, 0, lalt, 0x8100}, {"Alt+9", 0x39, 0x0a, 0, lalt, 0x8000},
        {"Alt+-", 0xbd, 0x0c, 0, lalt, 0x8200}, {"Alt+=", 0xbb, 0x0d, 0, lalt, 0x8300},
        {"Alt+space", 0x20, 0x39, u' ', lalt, 0x3920},
        {"Ctrl+Alt+A", 0x41, 0x1e, 0x01, lctrl | lalt, 0x1e00}, // Alt comes first
        {"Ctrl+Alt+2", 0x32, 0x03, 0, lctrl | lalt, 0x7900},
        // Alt keystrokes that the standard read never returns
        {"Alt+`", 0xc0, 0x29, 0, lalt, 0}, {"Alt+;", 0xba, 0x27, 0, lalt, 0},
        {"Alt+Enter", 0x0d, 0x1c, 0, lalt, 0}, {"Alt+Backspace", 0x08, 0x0e, 0, lalt, 0},
        {"Alt+Tab", 0x09, 0x0f, 0, lalt, 0}, {"Alt+Esc", 0x1b, 0x01, 0, lalt, 0},
        // Alt with keypad digits spells a character: nothing until Alt is let go, then the
        // character (here 130, e acute in code page 437).
        {"Alt+keypad 1", 0x61, 0x4f, 0, lalt | numlock, 0},
        {"Alt+keypad End", 0x23, 0x4f, 0, lalt, 0},
        {"Alt released with e acute", 0x12, 0x38, u'\u00e9', numlock, 0x0082, false},
        {"Alt released alone", 0x12, 0x38, 0, 0, 0, false},
    });
}

// AltGr is reported as right Alt with left Ctrl, so Ctrl and Alt held together must not hide a
// printable character. The code is then that of the US key for the character: @ typed at scan code
// 0x10 gives 0x0340.
TEST(ConsoleKeyMap, AltGrStaysTheCharacterTyped)
{
    // Without a character the pair falls back to Alt, so the last row gives 0x1e00. A character
    // that has no code does not fall back: the euro gives 0, not the code of Alt+E.
    expect_codes({
        {"German AltGr+Q: @", 0x51, 0x10, u'@', ralt | lctrl, 0x0340},
        {"German AltGr+7: {", 0x37, 0x08, u'{', ralt | lctrl, 0x1a7b},
        {"German AltGr+<: |", 0xe2, 0x56, u'|', ralt | lctrl, 0x2b7c},
        {"Ctrl+Alt with a character", 0x32, 0x03, u'@', lalt | rctrl, 0x0340},
        {"French AltGr+E: euro", 0x45, 0x12, u'\u20ac', ralt | lctrl, 0}, // not in code page 437
        {"AltGr held, no character", 0x41, 0x1e, 0, ralt | lctrl, 0x1e00},
    });
}

// F1 to F10 form four runs of ten scan codes, starting at 0x3b plain, 0x54 with Shift, 0x5e with
// Ctrl and 0x68 with Alt. Ctrl+F3 is thus 0x5e + 2 = 0x60, code 0x6000.
TEST(ConsoleKeyMap, FunctionAndGrayKeys)
{
    // The gray keys and the keypad's keys without Num Lock share their codes, so the enhanced bit
    // makes no difference to Home. Shift leaves Up as it is, while Ctrl gives other codes to some
    // editing keys and none to the rest.
    expect_codes({
        {"F1", 0x70, 0x3b, 0, 0, 0x3b00}, {"F2", 0x71, 0x3c, 0, 0, 0x3c00},
        {"F5", 0x74, 0x3f, 0, 0, 0x3f00}, {"F10", 0x79, 0x44, 0, 0, 0x4400},
        {"Shift+F1", 0x70, 0x3b, 0, shift, 0x5400}, {"Shift+F10", 0x79, 0x44, 0, shift, 0x5d00},
        {"Ctrl+F1", 0x70, 0x3b, 0, lctrl, 0x5e00}, {"Ctrl+F3", 0x72, 0x3d, 0, rctrl, 0x6000},
        {"Ctrl+F10", 0x79, 0x44, 0, lctrl, 0x6700}, {"Alt+F1", 0x70, 0x3b, 0, lalt, 0x6800},
        {"Alt+F10", 0x79, 0x44, 0, ralt, 0x7100},
        // several modifiers: Alt before Ctrl before Shift
        {"Ctrl+Alt+Shift+F1", 0x70, 0x3b, 0, lctrl | lalt | shift, 0x6800},
        {"Ctrl+Shift+F1", 0x70, 0x3b, 0, lctrl | shift, 0x5e00},
        {"Up", 0x26, 0x48, 0, enhanced, 0x4800}, {"Down", 0x28, 0x50, 0, enhanced, 0x5000},
        {"Right", 0x27, 0x4d, 0, enhanced, 0x4d00}, {"Left", 0x25, 0x4b, 0, enhanced, 0x4b00},
        {"Home", 0x24, 0x47, 0, enhanced, 0x4700}, {"End", 0x23, 0x4f, 0, enhanced, 0x4f00},
        {"Ins", 0x2d, 0x52, 0, enhanced, 0x5200}, {"Del", 0x2e, 0x53, 0, enhanced, 0x5300},
        {"PgUp", 0x21, 0x49, 0, enhanced, 0x4900}, {"PgDn", 0x22, 0x51, 0, enhanced, 0x5100},
        {"Shift+Up", 0x26, 0x48, 0, enhanced | shift, 0x4800},
        {"keypad Home, NumLock off", 0x24, 0x47, 0, 0, 0x4700},
        {"Ctrl+Left", 0x25, 0x4b, 0, enhanced | lctrl, 0x7300},
        {"Ctrl+Right", 0x27, 0x4d, 0, enhanced | lctrl, 0x7400},
        {"Ctrl+Home", 0x24, 0x47, 0, enhanced | lctrl, 0x7700},
        {"Ctrl+End", 0x23, 0x4f, 0, enhanced | lctrl, 0x7500},
        {"Ctrl+PgUp", 0x21, 0x49, 0, enhanced | lctrl, 0x8400},
        {"Ctrl+PgDn", 0x22, 0x51, 0, enhanced | rctrl, 0x7600},
        // never returned by the standard read
        {"F11", 0x7a, 0x57, 0, 0, 0}, {"F12", 0x7b, 0x58, 0, 0, 0},
        {"Shift+F11", 0x7a, 0x57, 0, shift, 0}, {"Ctrl+Up", 0x26, 0x48, 0, enhanced | lctrl, 0},
        {"Ctrl+Down", 0x28, 0x50, 0, enhanced | lctrl, 0},
        {"Alt+Up", 0x26, 0x48, 0, enhanced | lalt, 0},
        {"Alt+Left", 0x25, 0x4b, 0, enhanced | lalt, 0},
        {"Ctrl+Ins", 0x2d, 0x52, 0, enhanced | lctrl, 0},
        {"Ctrl+Del", 0x2e, 0x53, 0, enhanced | lctrl, 0},
        {"Alt+PgDn", 0x22, 0x51, 0, enhanced | lalt, 0},
        {"keypad 5, NumLock off", 0x0c, 0x4c, 0, 0, 0},
        // no virtual key: the scan code tells the key
        {"scan code of F1", 0, 0x3b, 0, 0, 0x3b00}, {"scan code of Esc", 0, 0x01, 0x1b, 0, 0x011b},
        {"no key at all", 0, 0, 0, 0, 0},
    });
}

// These codes have scan code 0 even when the event names a key: the French e acute at scan code
// 0x03 gives 0x0082, not 0x0382. A character without a place in the code page gives 0.
TEST(ConsoleKeyMap, CharactersOutsideAsciiByCodePage437)
{
    expect_codes({
        {"e acute", 0, 0, u'\u00e9', 0, 0x0082}, // as wine sends it
        {"French e acute", 0x32, 0x03, u'\u00e9', 0, 0x0082},
        {"C cedilla", 0xba, 0x27, u'\u00c7', shift, 0x0080},
        {"no-break space", 0x20, 0x39, u'\u00a0', 0, 0x00ff},
        {"full block", 0, 0, u'\u2588', 0, 0x00db}, {"alpha", 0, 0, u'\u03b1', 0, 0x00e0},
        {"euro", 0, 0, u'\u20ac', 0, 0}, {"half of a surrogate pair", 0xe7, 0, 0xd83d, 0, 0},
    });
}

// A release still carries its character, so the down flag has to be looked at before u'a'. A dead
// key has a virtual key but no character yet, and must not be turned into a code by its scan code.
TEST(ConsoleKeyMap, WhatIsNoKeystrokeIsPassedOver)
{
    expect_codes({
        {"Shift", 0x10, 0x2a, 0, shift, 0}, {"right Shift", 0x10, 0x36, 0, shift, 0},
        {"Ctrl", 0x11, 0x1d, 0, lctrl, 0}, {"Alt", 0x12, 0x38, 0, lalt, 0},
        {"AltGr", 0x12, 0x38, 0, ralt | lctrl | enhanced, 0},
        {"Caps Lock", 0x14, 0x3a, 0, capslock, 0}, {"Num Lock", 0x90, 0x45, 0, numlock, 0},
        {"Scroll Lock", 0x91, 0x46, 0, 0, 0}, {"left Windows", 0x5b, 0x5b, 0, enhanced, 0},
        {"menu", 0x5d, 0x5d, 0, enhanced, 0}, {"VK_LSHIFT", 0xa0, 0x2a, 0, shift, 0},
        {"VK_RCONTROL", 0xa3, 0x1d, 0, rctrl, 0}, {"VK_RMENU", 0xa5, 0x38, 0, ralt, 0},
        {"a released", 0x41, 0x1e, u'a', 0, 0, false},
        {"F1 released", 0x70, 0x3b, 0, 0, 0, false},
        {"a dead key (German ^)", 0xdc, 0x29, 0, 0, 0},
        {"a dead key with Shift (German `)", 0xdd, 0x0d, 0, shift, 0},
        {"Pause", 0x13, 0x45, 0, 0, 0},
    });
}

// What a fuzzer would check: whatever the console reports, the code is 0 or one the standard
// read returns (a code of the key table, or a code page 437 character with scan code 0).
TEST(ConsoleKeyMap, EveryEventGivesACodeOfTheStandardRead)
{
    // The codes that are allowed, for every key up to and including last_key under the eight
    // combinations of three modifier bits. Membership is all that is checked here; the tables
    // above tie each event to its exact code.
    std::set<unsigned> codes;
    for (unsigned k = 0; k <= static_cast<unsigned>(dos::last_key); ++k)
        for (unsigned mods = 0; mods < 8; ++mods)
            codes.insert(dos::bios_code(static_cast<dos::key>(k), mods));
    // The upper half of the code page with scan code 0, such as 0x82 for e acute.
    for (unsigned c = 0x80; c <= 0xff; ++c)
        codes.insert(c);
    // One or more of each kind: none, control characters, printable ASCII, one in code page 437,
    // one outside it, and half of a surrogate pair.
    const char16_t characters[] = {0, 0x01, 0x1b, 0x7f, u' ', u'a', u'@', u'7', u'\u00e9',
                                   u'\u20ac', 0xd83d};
    const std::uint16_t scans[] = {0, 0x01, 0x1e, 0x3b, 0x47, 0x4c, 0x57, 0xff};
    // 256 virtual keys, 8 scan codes, 11 characters, 128 states and both directions make 5,767,168
    // events, so a longer list above multiplies the running time.
    for (unsigned vk = 0; vk <= 0xff; ++vk)
        for (const std::uint16_t scan : scans)
            for (const char16_t ch : characters)
                for (unsigned bits = 0; bits < 0x80; ++bits)
                    for (const bool down : {true, false}) {
                        // The low six bits are the modifier and Num Lock bits as they stand, and
                        // bit 0x40 stands for enhanced: 0x48 becomes 0x0108, left Ctrl on an
                        // enhanced key. This keeps the loop at 128 states; Caps Lock is not among
                        // them.
                        const std::uint32_t state = (bits & 0x3f) | (bits & 0x40 ? enhanced : 0);
                        const unsigned code = dos::console_key_code(
                            {down, static_cast<std::uint16_t>(vk), scan, ch, state});
                        // FAIL returns from the test, so a broken mapping reports its first event
                        // instead of millions.
                        if (code != 0 && codes.count(code) == 0)
                            FAIL() << std::hex << "vk 0x" << vk << ", scan 0x" << scan
                                   << ", char 0x" << unsigned(ch) << ", state 0x" << state
                                   << ": 0x" << code;
                    }
}

} // namespace
