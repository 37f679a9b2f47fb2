// The key decoder: bytes as terminals send them, in, the codes of the BIOS standard keyboard
// read, out. No terminal is involved.
#include "keydecode.h"
#include "termfamily.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using dos::decode_key;
using dos::decode_status;
using dos::key;

std::string shown(const std::string& bytes)
{
    std::string s;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            s += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        }
    }
    return s;
}

struct key_case {
    std::string bytes;
    unsigned code; // 0: skipped
    std::size_t used = 0; // 0: all of bytes
};

// Each case is decoded as it arrives whole, the wait for more not yet run out.
void expect_keys(const std::vector<key_case>& cases, std::span<const dos::key_string> terminal = {},
                 dos::key_forms forms = {})
{
    for (const auto& c : cases) {
        const auto d = decode_key(c.bytes, false, terminal, forms);
        const std::size_t used = c.used ? c.used : c.bytes.size();
        SCOPED_TRACE("bytes " + shown(c.bytes));
        if (c.code) {
            EXPECT_EQ(d.status, decode_status::code);
            EXPECT_EQ(d.code, c.code) << std::hex << "got 0x" << d.code << ", want 0x" << c.code;
        } else {
            EXPECT_EQ(d.status, decode_status::skip);
        }
        EXPECT_EQ(d.used, used);
    }
}

TEST(KeyDecode, TypedCharactersAndControlCharacters)
{
    expect_keys({
        {"a", 0x1e61}, {"A", 0x1e41}, {"z", 0x2c7a}, {"Z", 0x2c5a},
        {"1", 0x0231}, {"!", 0x0221}, {"2", 0x0332}, {"@", 0x0340}, {"0", 0x0b30}, {")", 0x0b29},
        {"^", 0x075e}, {"-", 0x0c2d}, {"_", 0x0c5f}, {"=", 0x0d3d}, {"+", 0x0d2b},
        {"`", 0x2960}, {"~", 0x297e}, {"[", 0x1a5b}, {"{", 0x1a7b}, {"]", 0x1b5d}, {"}", 0x1b7d},
        {"\\", 0x2b5c}, {"|", 0x2b7c}, {";", 0x273b}, {":", 0x273a}, {"'", 0x2827},
        {"\"", 0x2822}, {",", 0x332c}, {"<", 0x333c}, {".", 0x342e}, {">", 0x343e},
        {"/", 0x352f}, {"?", 0x353f}, {" ", 0x3920},
        // Control characters are Ctrl with a letter, except where the likelier key sends them.
        {"\x01", 0x1e01}, {"\x03", 0x2e03}, {"\x11", 0x1011}, {"\x13", 0x1f13}, {"\x1a", 0x2c1a},
        {std::string(1, '\0'), 0x0300},     // NUL: Ctrl+2
        {"\x08", 0x0e08}, {"\x7f", 0x0e08}, // BS and DEL: Backspace
        {"\t", 0x0f09}, {"\r", 0x1c0d},     // Tab, Enter
        {"\n", 0x1c0a},                     // LF: Ctrl+Enter
        {"\x1c", 0x2b1c}, {"\x1d", 0x1b1d}, {"\x1e", 0x071e}, {"\x1f", 0x0c1f},
    });
}

TEST(KeyDecode, EscAloneWaitsThenCountsAsEsc)
{
    auto d = decode_key("\x1b", false);
    EXPECT_EQ(d.status, decode_status::need_more);
    d = decode_key("\x1b", true);
    EXPECT_EQ(d.status, decode_status::code);
    EXPECT_EQ(d.code, 0x011b);
    EXPECT_EQ(d.used, 1u);
}

TEST(KeyDecode, EscBeforeAKeyIsAltWithIt)
{
    expect_keys({
        {"\x1b" "a", 0x1e00}, {"\x1b" "A", 0x1e00}, {"\x1b" "q", 0x1000}, {"\x1b" "m", 0x3200},
        {"\x1b" "1", 0x7800}, {"\x1b" "0", 0x8100}, {"\x1b" "9", 0x8000},
        {"\x1b-", 0x8200}, {"\x1b=", 0x8300}, {"\x1b ", 0x3920},
        {"\x1b\x01", 0x1e00},                 // Ctrl+Alt+A: Alt comes first
        {std::string("\x1b\0", 2), 0x7900},   // Alt+Ctrl+2
        // Alt keystrokes that the standard read never returns
        {"\x1b`", 0}, {"\x1b;", 0}, {"\x1b\r", 0}, {"\x1b\x7f", 0}, {"\x1b\t", 0},
        {"\x1b\xc3\xa9", 0}, // Alt with a character outside ASCII
    });
    // Alt with every punctuation key, shifted or not: the standard read returns Alt with the
    // keys of the top row alone.
    expect_keys({
        {"\x1b!", 0x7800}, {"\x1b@", 0x7900}, {"\x1b#", 0x7a00}, {"\x1b$", 0x7b00},
        {"\x1b%", 0x7c00}, {"\x1b^", 0x7d00}, {"\x1b&", 0x7e00}, {"\x1b*", 0x7f00},
        {"\x1b(", 0x8000}, {"\x1b)", 0x8100}, {"\x1b-", 0x8200}, {"\x1b_", 0x8200},
        {"\x1b=", 0x8300}, {"\x1b+", 0x8300},
        {"\x1b`", 0}, {"\x1b~", 0}, {"\x1b{", 0}, {"\x1b]", 0}, {"\x1b}", 0},
        {"\x1b\\", 0}, {"\x1b|", 0}, {"\x1b;", 0}, {"\x1b:", 0}, {"\x1b'", 0},
        {"\x1b\"", 0}, {"\x1b,", 0}, {"\x1b<", 0}, {"\x1b.", 0}, {"\x1b>", 0},
        {"\x1b/", 0}, {"\x1b?", 0},
    });
    // ESC O and ESC [ begin sequences; when nothing follows in time they are Alt with O or [.
    EXPECT_EQ(decode_key("\x1bO", false).status, decode_status::need_more);
    auto d = decode_key("\x1bO", true);
    EXPECT_EQ(d.status, decode_status::code);
    EXPECT_EQ(d.code, 0x1800);
    d = decode_key("\x1b[", true);
    EXPECT_EQ(d.status, decode_status::skip);
    EXPECT_EQ(d.used, 2u);
    // ESC ESC: Alt+Esc, never returned; ESC ESC and a sequence: Alt with that key.
    EXPECT_EQ(decode_key("\x1b\x1b", false).status, decode_status::need_more);
    d = decode_key("\x1b\x1b", true);
    EXPECT_EQ(d.status, decode_status::skip);
    EXPECT_EQ(d.used, 2u);
    expect_keys({{"\x1b\x1b[12~", 0x6900}, {"\x1b\x1bOP", 0x6800}, {"\x1b\x1b[A", 0},
                 {"\x1b\x1bx", 0, 2}});
}

// xterm and the terminals that follow it: the modifier parameter is 1 + Shift 1 + Alt 2 +
// Ctrl 4, in CSI and SS3 forms.
TEST(KeyDecode, XtermFunctionAndGrayKeys)
{
    expect_keys({
        {"\x1bOP", 0x3b00}, {"\x1bOQ", 0x3c00}, {"\x1bOR", 0x3d00}, {"\x1bOS", 0x3e00},
        {"\x1b[15~", 0x3f00}, {"\x1b[17~", 0x4000}, {"\x1b[18~", 0x4100}, {"\x1b[19~", 0x4200},
        {"\x1b[20~", 0x4300}, {"\x1b[21~", 0x4400},
        {"\x1b[1;2P", 0x5400}, {"\x1b[1;2S", 0x5700}, {"\x1b[15;2~", 0x5800}, {"\x1b[21;2~", 0x5d00},
        {"\x1b[1;5P", 0x5e00}, {"\x1b[1;5R", 0x6000}, {"\x1b[17;5~", 0x6300}, {"\x1b[21;5~", 0x6700},
        {"\x1b[1;3P", 0x6800}, {"\x1b[1;3Q", 0x6900}, {"\x1b[18;3~", 0x6e00}, {"\x1b[21;3~", 0x7100},
        {"\x1bO2P", 0x5400}, {"\x1bO1;5Q", 0x5f00}, {"\x1b[P", 0x3b00},
        // several modifiers: Alt before Ctrl before Shift
        {"\x1b[1;8P", 0x6800}, {"\x1b[1;6P", 0x5e00}, {"\x1b[1;4P", 0x6800},
        {"\x1b[A", 0x4800}, {"\x1bOA", 0x4800}, {"\x1b[B", 0x5000}, {"\x1b[C", 0x4d00},
        {"\x1bOD", 0x4b00}, {"\x1b[H", 0x4700}, {"\x1bOF", 0x4f00}, {"\x1b[2~", 0x5200},
        {"\x1b[3~", 0x5300}, {"\x1b[5~", 0x4900}, {"\x1b[6~", 0x5100}, {"\x1b[1;2A", 0x4800},
        {"\x1b[1;5D", 0x7300}, {"\x1b[1;5C", 0x7400}, {"\x1b[1;5H", 0x7700}, {"\x1b[1;5F", 0x7500},
        {"\x1b[5;5~", 0x8400}, {"\x1b[6;5~", 0x7600}, {"\x1b[Z", 0x0f00}, {"\x1bOM", 0x1c0d},
        // never returned by the standard read
        {"\x1b[23~", 0}, {"\x1b[24~", 0}, {"\x1b[23;2~", 0}, {"\x1b[1;5A", 0}, {"\x1b[1;5B", 0},
        {"\x1b[1;3A", 0}, {"\x1b[1;3D", 0}, {"\x1b[2;5~", 0}, {"\x1b[3;5~", 0}, {"\x1b[6;3~", 0},
        {"\x1bOE", 0}, {"\x1b[E", 0},
    });
}

TEST(KeyDecode, LinuxConsoleKeys)
{
    expect_keys({
        {"\x1b[[A", 0x3b00}, {"\x1b[[B", 0x3c00}, {"\x1b[[C", 0x3d00}, {"\x1b[[D", 0x3e00},
        {"\x1b[[E", 0x3f00}, {"\x1b[17~", 0x4000}, {"\x1b[1~", 0x4700}, {"\x1b[4~", 0x4f00},
        // Shift with F3 to F10 sends F13 to F20
        {"\x1b[25~", 0x5600}, {"\x1b[26~", 0x5700}, {"\x1b[28~", 0x5800}, {"\x1b[29~", 0x5900},
        {"\x1b[31~", 0x5a00}, {"\x1b[32~", 0x5b00}, {"\x1b[33~", 0x5c00}, {"\x1b[34~", 0x5d00},
    });
    EXPECT_EQ(decode_key("\x1b[[", false).status, decode_status::need_more);
}

TEST(KeyDecode, RxvtModifierSuffixes)
{
    expect_keys({
        {"\x1b[11~", 0x3b00}, {"\x1b[14~", 0x3e00}, {"\x1b[11^", 0x5e00}, {"\x1b[21^", 0x6700},
        {"\x1b[25^", 0x6000},   // Ctrl+Shift+F3: Ctrl first
        {"\x1b[7~", 0x4700}, {"\x1b[8~", 0x4f00}, {"\x1b[7^", 0x7700}, {"\x1b[8^", 0x7500},
        {"\x1b[5^", 0x8400}, {"\x1b[6^", 0x7600}, {"\x1b[3$", 0x5300}, {"\x1b[7$", 0x4700},
        {"\x1b[a", 0x4800}, {"\x1b[d", 0x4b00}, {"\x1bOd", 0x7300}, {"\x1bOc", 0x7400},
        {"\x1bOa", 0}, {"\x1b[2^", 0}, {"\x1b[3@", 0}, {"\x1b[23$", 0},
    });
}

// The kitty keyboard protocol's CSI u reports and xterm's modifyOtherKeys tell apart what the
// control characters cannot.
TEST(KeyDecode, CodePointReports)
{
    expect_keys({
        {"\x1b[27u", 0x011b}, {"\x1b[27;2u", 0x011b}, {"\x1b[27;3u", 0},
        {"\x1b[97u", 0x1e61}, {"\x1b[97;2u", 0x1e41}, {"\x1b[97;5u", 0x1e01}, {"\x1b[97;3u", 0x1e00},
        {"\x1b[97;7u", 0x1e00}, {"\x1b[97;69u", 0x1e01}, // Caps Lock's bit is not a modifier
        {"\x1b[99;5u", 0x2e03}, {"\x1b[104;5u", 0x2308}, {"\x1b[105;5u", 0x1709},
        {"\x1b[109;5u", 0x320d}, {"\x1b[91;5u", 0x1a1b}, {"\x1b[50;5u", 0x0300},
        {"\x1b[49;5u", 0}, {"\x1b[61;5u", 0}, {"\x1b[45;3u", 0x8200},
        {"\x1b[13u", 0x1c0d}, {"\x1b[13;5u", 0x1c0a}, {"\x1b[13;3u", 0}, {"\x1b[9;2u", 0x0f00},
        {"\x1b[127;5u", 0x0e7f}, {"\x1b[32;5u", 0x3920},
        {"\x1b[57414u", 0x1c0d}, {"\x1b[57419u", 0x4800}, {"\x1b[57422;5u", 0x7600},
        {"\x1b[57441;2u", 0},      // Left Shift alone
        {"\x1b[97;5:3u", 0},       // a release
        {"\x1b[97:65;2u", 0x1e41}, // with the shifted key as a sub-parameter
        {"\x1b[233u", 0x0082}, {"\x1b[233;5u", 0},
        {"\x1b[27;5;97~", 0x1e01}, {"\x1b[27;3;45~", 0x8200}, {"\x1b[27;2;65~", 0x1e41},
        {"\x1b[27;5;9~", 0},
    });
}

TEST(KeyDecode, CharactersOutsideAsciiByCodePage437)
{
    expect_keys({
        {"\xc3\xa9", 0x0082},     // é
        {"\xc3\x87", 0x0080},     // Ç
        {"\xc2\xa0", 0x00ff},     // no-break space
        {"\xe2\x96\x88", 0x00db}, // full block
        {"\xce\xb1", 0x00e0},     // alpha
        {"\xe2\x82\xac", 0},      // the euro sign is not in the code page
        {"\xf0\x9f\x98\x80", 0},  // nor is an emoji
        {"\xed\xa0\x80", 0},      // a surrogate
        // No UTF-8: a byte of ISO 8859-1, as outside a UTF-8 locale, or as a terminal in
        // eight-bit meta mode sends Alt with a key; a typed character either way.
        {"\xff", 0x0098}, {"\xe9z", 0x0082, 1}, {"\xe1\x41", 0x00a0, 1},
        {"\xc3" "a", 0, 1},       // broken off, and no character of the code page: the next
        {"\xc0\x80", 0, 1},       // byte is read anew
        {"\x80", 0}, {"\x9b", 0}, // C1 controls
    });
    EXPECT_EQ(decode_key("\xe2\x96", false).status, decode_status::need_more);
    auto d = decode_key("\xe2\x96", true); // cut short by the wait: its first byte alone
    EXPECT_EQ(d.status, decode_status::code);
    EXPECT_EQ(d.code, 0x0083u);
    EXPECT_EQ(d.used, 1u);
    d = decode_key("\xe9", true);
    EXPECT_EQ(d.status, decode_status::code);
    EXPECT_EQ(d.code, 0x0082u);
}

TEST(KeyDecode, ReportsThatAreNoKeysArePassedOver)
{
    expect_keys({
        {"\x1b[I", 0}, {"\x1b[O", 0},                      // focus in and out
        {"\x1b[<0;12;5M", 0}, {"\x1b[<0;12;5m", 0},        // mouse, SGR form
        {"\x1b[M !!", 0},                                  // mouse, X10 form
        {"\x1b[32;12;5M", 0},                              // mouse, urxvt form
        {"\x1b[?1;2c", 0}, {"\x1b[?1u", 0}, {"\x1b[12;40R", 0}, // replies to queries
        {"\x1b[99~", 0}, {"\x1b[200~", 0}, {"\x1b[1 q", 0}, {"\x1bOX", 0},
        // answers to the queries at the start, come too late
        {"\x1b[?64;1;2;6;9;15;18;21;22c", 0}, {"\x1b[>41;379;0c", 0}, {"\x1b[?1u", 0},
        {"\x1b[?1036;2$y", 0}, {"\x1b[?1036;1$ya", 0, 11},
        {"\x1bP>|XTerm(379)\x1b\\", 0}, {"\x1bP>|mlterm(3.9)\x07", 0},
        {"\x1bP>|XTerm\x1b[A", 0, 9}, // broken off: the sequence after it is read anew
        {"\x1b[1\x03", 0, 3}, // broken off by a control character, which is read anew
    });
    EXPECT_EQ(decode_key("\x1b[M !", false).status, decode_status::need_more);
    auto d = decode_key("\x1b[1;5", true);
    EXPECT_EQ(d.status, decode_status::skip);
    EXPECT_EQ(d.used, 5u);
    // A version string cut short by the wait is passed over as far as it came; ESC P alone is
    // Alt+Shift+P.
    d = decode_key("\x1bP>|XTe", true);
    EXPECT_EQ(d.status, decode_status::skip);
    EXPECT_EQ(d.used, 7u);
    expect_keys({{"\x1bPa", 0x1900, 2}, {"\x1bP>a", 0x1900, 2}});
    d = decode_key("\x1bP", true);
    EXPECT_EQ(d.status, decode_status::code);
    EXPECT_EQ(d.code, 0x1900u);
}

// xterm's modifyOtherKeys level 2 and the kitty protocol's CSI u tell apart the keys that plain
// control characters cannot.
TEST(KeyDecode, ModifyOtherKeysAndCsiU)
{
    expect_keys({
        {"\x1b[27;5;45~", 0x0c1f}, {"\x1b[45;5u", 0x0c1f},   // Ctrl+-
        {"\x1b[27;5;49~", 0}, {"\x1b[49;5u", 0},             // Ctrl+1: never returned
        {"\x1b[27;5;9~", 0}, {"\x1b[9;5u", 0},               // Ctrl+Tab: never returned
        {"\x1b[27;5;13~", 0x1c0a}, {"\x1b[13;5u", 0x1c0a},   // Ctrl+Enter
        {"\x1b[27;5;127~", 0x0e7f}, {"\x1b[127;5u", 0x0e7f}, // Ctrl+Backspace
        {"\x1b[27;5;104~", 0x2308}, {"\x1b[27;6;72~", 0x2308}, // Ctrl+H, Ctrl+Shift+H
        {"\x1b[27;5;50~", 0x0300}, {"\x1b[27;5;54~", 0x071e}, {"\x1b[27;5;32~", 0x3920},
        {"\x1b[27;5;91~", 0x1a1b}, {"\x1b[27;5;93~", 0x1b1d}, {"\x1b[27;5;92~", 0x2b1c},
        {"\x1b[27;3;97~", 0x1e00}, {"\x1b[27;7;97~", 0x1e00}, {"\x1b[27;4;65~", 0x1e00},
        {"\x1b[27;3;45~", 0x8200}, {"\x1b[27;3;61~", 0x8300}, {"\x1b[27;3;49~", 0x7800},
        {"\x1b[27;3;59~", 0}, {"\x1b[27;3;13~", 0}, {"\x1b[27;2;9~", 0x0f00},
        {"\x1b[27;5;27~", 0x011b}, {"\x1b[27;2;32~", 0x3920},
    });
}

// With modifyOtherKeys on, BS can only be Ctrl+Backspace where Backspace sends DEL.
TEST(KeyDecode, BackspaceFormsFollowTheTerminal)
{
    dos::key_forms other_keys;
    other_keys.bs_is_ctrl_backspace = true;
    expect_keys({{"\x08", 0x0e7f}, {"\x7f", 0x0e08}, {"\x1b\x08", 0}, {"\x1b[27;5;104~", 0x2308}},
                {}, other_keys);
    expect_keys({{"\x08", 0x0e08}, {"\x7f", 0x0e08}});
}

// Keypad-transmit mode: the keypad's application forms, and the kitty protocol's keypad keys.
TEST(KeyDecode, KeypadKeys)
{
    expect_keys({
        {"\x1bOM", 0x1c0d}, {"\x1bOj", 0x372a}, {"\x1bOk", 0x4e2b}, {"\x1bOm", 0x4a2d},
        {"\x1bOo", 0x352f}, {"\x1bOn", 0x532e},
        {"\x1bOp", 0x5230}, {"\x1bOq", 0x4f31}, {"\x1bOr", 0x5032}, {"\x1bOs", 0x5133},
        {"\x1bOt", 0x4b34}, {"\x1bOu", 0x4c35}, {"\x1bOv", 0x4d36}, {"\x1bOw", 0x4737},
        {"\x1bOx", 0x4838}, {"\x1bOy", 0x4939},
        {"\x1bO2x", 0x4800}, // Shift turns the digit into its cursor key
        {"\x1bOX", 0}, {"\x1bOl", 0}, // keypad = and , : no such key on the PC
        {"\x1b[57399u", 0x5230}, {"\x1b[57407u", 0x4838}, {"\x1b[57410u", 0x532e},
        {"\x1b[57411u", 0x352f}, {"\x1b[57412u", 0x372a}, {"\x1b[57413u", 0x4a2d},
        {"\x1b[57415u", 0x4e2b}, {"\x1b[57409u", 0},
    });
}

// The keypad as each family sends it in the mode it is put into (keypad-transmit, but for rxvt),
// with Num Lock off and then on, as measured with X key presses: the same key, the same code.
TEST(KeyDecode, KeypadOfEachTerminalFamily)
{
    const struct {
        const char* term;
        bool keypad_transmit;
        std::vector<key_case> keys;
    } families[] = {
        {"xterm-256color", true, {
            {"\x1bOH", 0x4700}, {"\x1bOA", 0x4800}, {"\x1b[5~", 0x4900}, {"\x1bOD", 0x4b00},
            {"\x1bOF", 0x4f00}, {"\x1b[6~", 0x5100}, {"\x1b[2~", 0x5200}, {"\x1b[3~", 0x5300},
            {"\x1b[1;5H", 0x7700}, {"\x1bOM", 0x1c0d}, {"\x1bOj", 0x372a}, {"\x1bOo", 0x352f},
            {"7", 0x0837}, {".", 0x342e},
            // the VT100 forms of the digits, where a terminal sends them with Num Lock on
            {"\x1bOw", 0x4737}, {"\x1bOn", 0x532e},
        }},
        {"rxvt-unicode-256color", false, {
            {"\x1b[7~", 0x4700}, {"\x1b[A", 0x4800}, {"\x1b[8~", 0x4f00}, {"\x1b[6~", 0x5100},
            {"\x1b[2~", 0x5200}, {"\x1b[3~", 0x5300}, {"\x1b[7^", 0x7700}, {"\x1b[6^", 0x7600},
            {"\x1b[3$", 0x5300}, // Shift with Num Lock on: the editing key
            {"\x1bOw", 0x4737},  // Shift with Num Lock off: the digit
            {"7", 0x0837}, {"3", 0x0433},
        }},
        {"st-256color", true, {
            {"\x1b[1~", 0x4700}, {"\x1bOx", 0x4800}, {"\x1bOt", 0x4b00}, {"\x1bOv", 0x4d00},
            {"\x1bOr", 0x5000}, {"\x1b[4~", 0x4f00}, {"\x1b[6~", 0x5100}, {"\x1b[2~", 0x5200},
            {"\x1b[3~", 0x5300}, {"\x1b[3;5~", 0}, {"\x1b[E", 0},
            {"8", 0x0938}, {".", 0x342e},
        }},
        {"mlterm", true, {
            {"\x1bOw", 0x4700}, {"\x1bOx", 0x4800}, {"\x1bOy", 0x4900}, {"\x1bOt", 0x4b00},
            {"\x1bOv", 0x4d00}, {"\x1bOq", 0x4f00}, {"\x1bOr", 0x5000}, {"\x1bOs", 0x5100},
            {"\x1bOp", 0x5200}, {"\x1bOn", 0x5300}, {"\x1bOu", 0},
            {"\x1bO0;5w", 0x7700}, {"\x1bO0;5s", 0x7600}, {"\x1bO0;5v", 0x7400},
            {"\x1bOo", 0x352f}, {"\x1bOj", 0x372a}, {"\x1bOm", 0x4a2d}, {"\x1bOk", 0x4e2b},
            {"7", 0x0837}, {"0", 0x0b30}, {".", 0x342e},
        }},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.term);
        const dos::terminal_family family = dos::family_of(f.term);
        EXPECT_EQ(family.keypad_transmit, f.keypad_transmit);
        expect_keys(f.keys, {}, family.forms);
    }
    EXPECT_TRUE(dos::family_of("st").forms.st);
    EXPECT_FALSE(dos::family_of("stterm-256color").forms.st);
    EXPECT_FALSE(dos::family_of("rxvt").keypad_transmit);
    EXPECT_TRUE(dos::family_of("rxvtx").keypad_transmit);
}

// st outside keypad-transmit mode: its own editing key forms, which mean other keys, or none,
// elsewhere.
TEST(KeyDecode, StFormsOnlyOnSt)
{
    dos::key_forms st;
    st.st = true;
    expect_keys({
        {"\x1b[P", 0x5300}, {"\x1b[4h", 0x5200}, {"\x1b[J", 0x7500}, {"\x1b[2K", 0x5300},
        {"\x1b[4l", 0x5200}, {"\x1b[K", 0x4f00}, {"\x1b[2J", 0x4700},
        {"\x1b[L", 0}, {"\x1b[M", 0},                 // Ctrl+Insert, Ctrl+Delete
        {"\x1b[3~", 0x5300}, {"\x1b[1;5F", 0x7500}, // and the forms of keypad-transmit mode
        {"\x1b\x1b[P", 0},                            // Alt+Delete
    }, {}, st);
    expect_keys({{"\x1b[P", 0x3b00}, {"\x1b[4h", 0}, {"\x1b[J", 0}, {"\x1b[2K", 0}});
}

// The answers to the queries that find out what the terminal can do.
TEST(KeyDecode, TerminalAnswers)
{
    using dos::answer_kind;
    using dos::read_answer;
    const struct {
        std::string bytes;
        answer_kind kind;
        std::size_t used;
        unsigned long first, second;
        std::string text;
    } cases[] = {
        {"\x1b[?64;1;2;6;9;15;18;21;22c", answer_kind::primary, 26, 64, 0, ""},
        {"\x1b[?6cx", answer_kind::primary, 5, 6, 0, ""},
        {"\x1b[>41;379;0c", answer_kind::secondary, 12, 41, 0, ""},
        {"\x1b[>1;4000;29c", answer_kind::secondary, 13, 1, 0, ""},
        {"\x1bP>|XTerm(379)\x1b\\a", answer_kind::version, 16, 0, 0, "XTerm(379)"},
        {"\x1bP>|mlterm(3.9.3)\x07", answer_kind::version, 18, 0, 0, "mlterm(3.9.3)"},
        {"\x1b[?0u", answer_kind::key_flags, 5, 0, 0, ""},
        {"\x1b[?15u", answer_kind::key_flags, 6, 15, 0, ""},
        {"\x1b[?1036;2$y", answer_kind::mode, 11, 1036, 2, ""},
        {"\x1b[?1039;0$y", answer_kind::mode, 11, 1039, 0, ""},
        // beginnings
        {"\x1b", answer_kind::need_more, 0, 0, 0, ""},
        {"\x1b[?64;1", answer_kind::need_more, 0, 0, 0, ""},
        {"\x1b[?1036;2$", answer_kind::need_more, 0, 0, 0, ""},
        {"\x1bP>", answer_kind::need_more, 0, 0, 0, ""},
        {"\x1bP>|XTerm(379)\x1b", answer_kind::need_more, 0, 0, 0, ""},
        // no answers
        {"a", answer_kind::none, 0, 0, 0, ""},
        {"\x1b[A", answer_kind::none, 0, 0, 0, ""},
        {"\x1b[1;5P", answer_kind::none, 0, 0, 0, ""},
        {"\x1b[97;5u", answer_kind::none, 0, 0, 0, ""},
        {"\x1b[?1;2R", answer_kind::none, 0, 0, 0, ""},
        {"\x1bPa", answer_kind::none, 0, 0, 0, ""},
        {"\x1bP>|XTerm\x1b[A", answer_kind::none, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("bytes " + shown(c.bytes));
        const auto a = read_answer(c.bytes, false);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.used, c.used);
        EXPECT_EQ(a.first, c.first);
        EXPECT_EQ(a.second, c.second);
        EXPECT_EQ(a.text, c.text);
    }
    // When the wait has run out, a beginning is no answer.
    EXPECT_EQ(read_answer("\x1b[?64;1", true).kind, answer_kind::none);
}

// The family a terminal's answers name: by its version string where it gives one (which
// overrules a type number of another family), else by its type number.
TEST(KeyDecode, FamilyNamedByTheAnswers)
{
    const struct {
        std::string version;
        bool secondary;
        unsigned long type;
        std::string family; // empty: none
    } cases[] = {
        {"XTerm(379)", true, 41, "xterm"}, {"", true, 41, "xterm"}, {"", false, 41, ""},
        {"mlterm(3.9.3)", false, 0, "mlterm"}, {"", true, 24, "mlterm"},
        {"tmux 3.3a", true, 84, "tmux"}, {"tmux 3.3a", true, 41, "tmux"},
        {"kitty(0.26.5)", true, 41, ""}, {"", true, 65, ""}, {"", true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version + " type " + std::to_string(c.type));
        const dos::terminal_family* f = dos::family_answering(c.version, c.secondary, c.type);
        EXPECT_EQ(f ? std::string(f->name) : "", c.family);
    }
    EXPECT_EQ(dos::family_of("xterm-256color").asked, dos::asking::always);
    EXPECT_EQ(dos::family_of("vt100").asked, dos::asking::never);
    EXPECT_EQ(dos::family_of("screen").asked, dos::asking::by_description);
    EXPECT_EQ(dos::family_of("").asked, dos::asking::by_description);
}

TEST(KeyDecode, TypedAheadBytesAreLeftForTheNextRead)
{
    expect_keys({
        {"ab", 0x1e61, 1}, {"\x1bOPa", 0x3b00, 3}, {"\x1b[6;5~\x1b[A", 0x7600, 6},
        {"\x1b[23~x", 0, 5}, {"\r\n", 0x1c0d, 1}, {"\xc3\xa9z", 0x0082, 2},
    });
}

TEST(KeyDecode, TerminalDescriptionSequencesComeFirst)
{
    // A description's own strings: one that would otherwise be a mouse report, one unknown.
    const std::vector<dos::key_string> described = {
        {"\x1b[M", key::f1, 0},
        {"\x1b[[[X", key::f2, dos::mod_shift},
        {"\x1bOw", key::home, 0},
    };
    expect_keys({{"\x1b[M", 0x3b00}, {"\x1b[[[X", 0x5500}, {"\x1bOw", 0x4700},
                 {"\x1b\x1b[M", 0x6800}, {"\x1b[A", 0x4800}},
                described);
    EXPECT_EQ(decode_key("\x1b[[[", false, described).status, decode_status::need_more);
}

// The bytes of a keystroke may come in several reads: every proper beginning of a sequence
// asks for more, and none of them is taken for another key.
TEST(KeyDecode, EveryBeginningOfASequenceWaitsForTheRest)
{
    const char* sequences[] = {
        "\x1bOP", "\x1b[1;5P", "\x1b[21;3~", "\x1b[[E", "\x1b[11^", "\x1b[3$", "\x1b[97;5u",
        "\x1b[27;5;97~", "\x1b\x1b[12~", "\x1b[<0;12;5M", "\x1b[M !!", "\xe2\x96\x88",
        "\xf0\x9f\x98\x80", "\x1bO2P", "\x1bP>|XTerm(379)\x1b\\", "\x1b[?1036;2$y",
    };
    for (const std::string s : sequences)
        for (std::size_t n = 1; n < s.size(); ++n)
            EXPECT_EQ(decode_key(s.substr(0, n), false).status, decode_status::need_more)
                << shown(s.substr(0, n)) << " of " << shown(s);
}

// What a fuzzer checks, on random bytes biased towards the ones sequences are made of.
TEST(KeyDecode, AnyInputGivesAnAnswerWithinItsBytes)
{
    const char alphabet[] = "\x1b[O;:0123456789~^$@uPAM<?\xc3\xa9\xe2\x80\x00\x7f\x03 a";
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> length(1, 12), pick(0, sizeof alphabet - 2);
    for (int round = 0; round < 20000; ++round) {
        std::string in;
        for (std::size_t n = length(random); n > 0; --n)
            in += alphabet[pick(random)];
        for (bool timed_out : {false, true}) {
            const auto d = decode_key(in, timed_out);
            if (d.status == decode_status::need_more) {
                ASSERT_FALSE(timed_out) << shown(in);
                ASSERT_EQ(d.used, 0u);
            } else {
                ASSERT_GE(d.used, 1u) << shown(in);
                ASSERT_LE(d.used, in.size()) << shown(in);
            }
        }
    }
}

TEST(KeyDecode, CodeTablePrecedenceOfModifiers)
{
    using dos::bios_code;
    using dos::mod_alt;
    using dos::mod_ctrl;
    using dos::mod_shift;
    EXPECT_EQ(bios_code(key::f1, mod_shift | mod_ctrl | mod_alt), 0x6800);
    EXPECT_EQ(bios_code(key::f1, mod_shift | mod_ctrl), 0x5e00);
    EXPECT_EQ(bios_code(key::a, mod_shift | mod_ctrl), 0x1e01);
    EXPECT_EQ(bios_code(key::digit_1, mod_ctrl), 0);
    EXPECT_EQ(bios_code(key::digit_1, mod_ctrl | mod_alt), 0x7800);
    EXPECT_EQ(bios_code(key::del, 0), 0x5300);
    EXPECT_EQ(bios_code(key::space, mod_alt), 0x3920);
}

} // namespace
