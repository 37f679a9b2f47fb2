#include "keydecode.h"

#include <array>

namespace dos {

namespace {

constexpr std::uint16_t none = 0; // the standard read never returns this keystroke

struct code_row {
    key k;
    std::uint16_t plain, shift, ctrl, alt;
};

// What the standard read returns for each key: alone, with Shift, with Ctrl, with Alt.
constexpr code_row bios_codes[] = {
    {key::a, 0x1e61, 0x1e41, 0x1e01, 0x1e00},
    {key::b, 0x3062, 0x3042, 0x3002, 0x3000},
    {key::c, 0x2e63, 0x2e43, 0x2e03, 0x2e00},
    {key::d, 0x2064, 0x2044, 0x2004, 0x2000},
    {key::e, 0x1265, 0x1245, 0x1205, 0x1200},
    {key::f, 0x2166, 0x2146, 0x2106, 0x2100},
    {key::g, 0x2267, 0x2247, 0x2207, 0x2200},
    {key::h, 0x2368, 0x2348, 0x2308, 0x2300},
    {key::i, 0x1769, 0x1749, 0x1709, 0x1700},
    {key::j, 0x246a, 0x244a, 0x240a, 0x2400},
    {key::k, 0x256b, 0x254b, 0x250b, 0x2500},
    {key::l, 0x266c, 0x264c, 0x260c, 0x2600},
    {key::m, 0x326d, 0x324d, 0x320d, 0x3200},
    {key::n, 0x316e, 0x314e, 0x310e, 0x3100},
    {key::o, 0x186f, 0x184f, 0x180f, 0x1800},
    {key::p, 0x1970, 0x1950, 0x1910, 0x1900},
    {key::q, 0x1071, 0x1051, 0x1011, 0x1000},
    {key::r, 0x1372, 0x1352, 0x1312, 0x1300},
    {key::s, 0x1f73, 0x1f53, 0x1f13, 0x1f00},
    {key::t, 0x1474, 0x1454, 0x1414, 0x1400},
    {key::u, 0x1675, 0x1655, 0x1615, 0x1600},
    {key::v, 0x2f76, 0x2f56, 0x2f16, 0x2f00},
    {key::w, 0x1177, 0x1157, 0x1117, 0x1100},
    {key::x, 0x2d78, 0x2d58, 0x2d18, 0x2d00},
    {key::y, 0x1579, 0x1559, 0x1519, 0x1500},
    {key::z, 0x2c7a, 0x2c5a, 0x2c1a, 0x2c00},
    {key::digit_0, 0x0b30, 0x0b29, none, 0x8100},
    {key::digit_1, 0x0231, 0x0221, none, 0x7800},
    {key::digit_2, 0x0332, 0x0340, 0x0300, 0x7900},
    {key::digit_3, 0x0433, 0x0423, none, 0x7a00},
    {key::digit_4, 0x0534, 0x0524, none, 0x7b00},
    {key::digit_5, 0x0635, 0x0625, none, 0x7c00},
    {key::digit_6, 0x0736, 0x075e, 0x071e, 0x7d00},
    {key::digit_7, 0x0837, 0x0826, none, 0x7e00},
    {key::digit_8, 0x0938, 0x092a, none, 0x7f00},
    {key::digit_9, 0x0a39, 0x0a28, none, 0x8000},
    {key::grave, 0x2960, 0x297e, none, none},
    {key::minus, 0x0c2d, 0x0c5f, 0x0c1f, 0x8200},
    {key::equals, 0x0d3d, 0x0d2b, none, 0x8300},
    {key::left_bracket, 0x1a5b, 0x1a7b, 0x1a1b, none},
    {key::right_bracket, 0x1b5d, 0x1b7d, 0x1b1d, none},
    {key::backslash, 0x2b5c, 0x2b7c, 0x2b1c, none},
    {key::semicolon, 0x273b, 0x273a, none, none},
    {key::apostrophe, 0x2827, 0x2822, none, none},
    {key::comma, 0x332c, 0x333c, none, none},
    {key::period, 0x342e, 0x343e, none, none},
    {key::slash, 0x352f, 0x353f, none, none},
    {key::space, 0x3920, 0x3920, 0x3920, 0x3920},
    {key::enter, 0x1c0d, 0x1c0d, 0x1c0a, none},
    {key::esc, 0x011b, 0x011b, 0x011b, none},
    {key::backspace, 0x0e08, 0x0e08, 0x0e7f, none},
    {key::tab, 0x0f09, 0x0f00, none, none},
    {key::f1, 0x3b00, 0x5400, 0x5e00, 0x6800},
    {key::f2, 0x3c00, 0x5500, 0x5f00, 0x6900},
    {key::f3, 0x3d00, 0x5600, 0x6000, 0x6a00},
    {key::f4, 0x3e00, 0x5700, 0x6100, 0x6b00},
    {key::f5, 0x3f00, 0x5800, 0x6200, 0x6c00},
    {key::f6, 0x4000, 0x5900, 0x6300, 0x6d00},
    {key::f7, 0x4100, 0x5a00, 0x6400, 0x6e00},
    {key::f8, 0x4200, 0x5b00, 0x6500, 0x6f00},
    {key::f9, 0x4300, 0x5c00, 0x6600, 0x7000},
    {key::f10, 0x4400, 0x5d00, 0x6700, 0x7100},
    {key::f11, none, none, none, none},
    {key::f12, none, none, none, none},
    {key::up, 0x4800, 0x4800, none, none},
    {key::down, 0x5000, 0x5000, none, none},
    {key::left, 0x4b00, 0x4b00, 0x7300, none},
    {key::right, 0x4d00, 0x4d00, 0x7400, none},
    {key::home, 0x4700, 0x4700, 0x7700, none},
    {key::end, 0x4f00, 0x4f00, 0x7500, none},
    {key::page_up, 0x4900, 0x4900, 0x8400, none},
    {key::page_down, 0x5100, 0x5100, 0x7600, none},
    {key::insert, 0x5200, 0x5200, none, none},
    {key::del, 0x5300, 0x5300, none, none},
};

constexpr bool rows_in_key_order()
{
    for (std::size_t i = 0; i < std::size(bios_codes); ++i)
        if (static_cast<std::size_t>(bios_codes[i].k) != i)
            return false;
    return std::size(bios_codes) == static_cast<std::size_t>(key::del) + 1;
}
static_assert(rows_in_key_order(), "bios_codes has one row per key, in the order of dos::key");

struct key_mods {
    key k;
    unsigned mods;
};

// The control characters, 0x00 to 0x1F. Where several keys send the same one, the likeliest
// key: NUL is Ctrl+2, BS is Backspace, TAB is Tab, LF is Ctrl+Enter, CR is Enter, ESC is Esc.
// DEL, 0x7F, is Backspace as well.
constexpr key_mods control_keys[32] = {
    {key::digit_2, mod_ctrl}, {key::a, mod_ctrl}, {key::b, mod_ctrl}, {key::c, mod_ctrl},
    {key::d, mod_ctrl}, {key::e, mod_ctrl}, {key::f, mod_ctrl}, {key::g, mod_ctrl},
    {key::backspace, 0}, {key::tab, 0}, {key::enter, mod_ctrl}, {key::k, mod_ctrl},
    {key::l, mod_ctrl}, {key::enter, 0}, {key::n, mod_ctrl}, {key::o, mod_ctrl},
    {key::p, mod_ctrl}, {key::q, mod_ctrl}, {key::r, mod_ctrl}, {key::s, mod_ctrl},
    {key::t, mod_ctrl}, {key::u, mod_ctrl}, {key::v, mod_ctrl}, {key::w, mod_ctrl},
    {key::x, mod_ctrl}, {key::y, mod_ctrl}, {key::z, mod_ctrl}, {key::esc, 0},
    {key::backslash, mod_ctrl}, {key::right_bracket, mod_ctrl}, {key::digit_6, mod_ctrl},
    {key::minus, mod_ctrl},
};
constexpr unsigned char del_char = 0x7f;
constexpr char esc_char = 0x1b;

struct sequence {
    std::string_view bytes;
    key k;
    unsigned mods;
};

// Fixed sequences that the grammar of control sequences below does not cover: the Linux
// console's F1 to F5.
constexpr sequence fixed_sequences[] = {
    {"\x1b[[A", key::f1, 0}, {"\x1b[[B", key::f2, 0}, {"\x1b[[C", key::f3, 0},
    {"\x1b[[D", key::f4, 0}, {"\x1b[[E", key::f5, 0},
};

struct numbered_key {
    unsigned number;
    key k;
    unsigned mods;
};

// ESC [ number ~ (and rxvt's ESC [ number $, ^, @): the VT220 numbering of the editing and
// function keys. Terminals that number the shifted function keys on from F11 (the Linux console,
// rxvt) send 25 to 34 for Shift with F3 to F10; 23 and 24 are F11 and F12, the key that sends
// them on every terminal.
constexpr numbered_key tilde_keys[] = {
    {1, key::home, 0}, {2, key::insert, 0}, {3, key::del, 0}, {4, key::end, 0},
    {5, key::page_up, 0}, {6, key::page_down, 0}, {7, key::home, 0}, {8, key::end, 0},
    {11, key::f1, 0}, {12, key::f2, 0}, {13, key::f3, 0}, {14, key::f4, 0}, {15, key::f5, 0},
    {17, key::f6, 0}, {18, key::f7, 0}, {19, key::f8, 0}, {20, key::f9, 0}, {21, key::f10, 0},
    {23, key::f11, 0}, {24, key::f12, 0},
    {25, key::f3, mod_shift}, {26, key::f4, mod_shift}, {28, key::f5, mod_shift},
    {29, key::f6, mod_shift}, {31, key::f7, mod_shift}, {32, key::f8, mod_shift},
    {33, key::f9, mod_shift}, {34, key::f10, mod_shift},
};

// rxvt's final characters in place of the modifier parameter.
constexpr struct {
    char final;
    unsigned mods;
} rxvt_suffixes[] = {{'$', mod_shift}, {'^', mod_ctrl}, {'@', mod_ctrl | mod_shift}};

struct lettered_key {
    char final;
    key k;
    unsigned mods;
};

// ESC [ letter, ESC [ 1 ; modifier letter: cursor, Home, End, F1 to F4, back tab; rxvt's
// lower-case letters are the arrows with Shift.
constexpr lettered_key csi_letter_keys[] = {
    {'A', key::up, 0}, {'B', key::down, 0}, {'C', key::right, 0}, {'D', key::left, 0},
    {'H', key::home, 0}, {'F', key::end, 0},
    {'P', key::f1, 0}, {'Q', key::f2, 0}, {'R', key::f3, 0}, {'S', key::f4, 0},
    {'Z', key::tab, mod_shift},
    {'a', key::up, mod_shift}, {'b', key::down, mod_shift},
    {'c', key::right, mod_shift}, {'d', key::left, mod_shift},
};

// ESC O letter: the same keys in application mode, keypad Enter; rxvt's lower-case letters
// are the arrows with Ctrl.
constexpr lettered_key ss3_letter_keys[] = {
    {'A', key::up, 0}, {'B', key::down, 0}, {'C', key::right, 0}, {'D', key::left, 0},
    {'H', key::home, 0}, {'F', key::end, 0},
    {'P', key::f1, 0}, {'Q', key::f2, 0}, {'R', key::f3, 0}, {'S', key::f4, 0},
    {'M', key::enter, 0},
    {'a', key::up, mod_ctrl}, {'b', key::down, mod_ctrl},
    {'c', key::right, mod_ctrl}, {'d', key::left, mod_ctrl},
};

// The kitty keyboard protocol's numbers for keypad keys that have a twin in the table:
// keypad Enter and the keypad's cursor and editing keys (the standard read returns the same
// code for them as for the gray keys).
constexpr numbered_key keypad_keys[] = {
    {57414, key::enter, 0},
    {57417, key::left, 0}, {57418, key::right, 0}, {57419, key::up, 0}, {57420, key::down, 0},
    {57421, key::page_up, 0}, {57422, key::page_down, 0}, {57423, key::home, 0},
    {57424, key::end, 0}, {57425, key::insert, 0}, {57426, key::del, 0},
};

// Code page 437 from 0x80 on: the Unicode character that each code shows.
constexpr std::uint16_t cp437_upper_half[128] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,  // 80
    0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5,  // 88
    0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,  // 90
    0x00ff, 0x00d6, 0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192,  // 98
    0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,  // a0
    0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb,  // a8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // b0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510,  // b8
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,  // c0
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567,  // c8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b,  // d0
    0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,  // d8
    0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,  // e0
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229,  // e8
    0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7, 0x2248,  // f0
    0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,  // f8
};

// What the bytes at the front of the input amount to.
struct scan {
    enum kind { keystroke, character, more, junk } what;
    std::size_t used = 0;
    key k = key::a;         // keystroke: the key
    unsigned mods = 0;      //   and the modifiers held
    std::uint16_t code = 0; // character: its code page 437 code
};

scan keystroke(key k, unsigned mods, std::size_t used)
{
    return {scan::keystroke, used, k, mods};
}

scan junk(std::size_t used)
{
    return {scan::junk, used};
}

scan more()
{
    return {scan::more};
}

scan character(std::uint16_t code, std::size_t used)
{
    scan s{scan::character, used};
    s.code = code;
    return s;
}

// The key that types the printable ASCII character c, with Shift when it is the shifted one.
bool char_key(unsigned char c, key_mods& km)
{
    if (c < 0x20 || c >= del_char)
        return false;
    for (const auto& row : bios_codes) {
        if ((row.plain & 0xff) == c) {
            km = {row.k, 0};
            return true;
        }
        if ((row.shift & 0xff) == c) {
            km = {row.k, mod_shift};
            return true;
        }
    }
    return false;
}

template <class T, std::size_t N>
const T* find_number(const T (&table)[N], unsigned long number)
{
    for (const T& entry : table)
        if (entry.number == number)
            return &entry;
    return nullptr;
}

template <class T, std::size_t N>
const T* find_final(const T (&table)[N], char final)
{
    for (const T& entry : table)
        if (entry.final == final)
            return &entry;
    return nullptr;
}

// The key of a Unicode code point as the kitty protocol and xterm's modifyOtherKeys report it.
bool codepoint_key(unsigned long cp, key_mods& km)
{
    if (cp < 0x20) {
        km = control_keys[cp];
        return true;
    }
    if (cp == del_char) {
        km = {key::backspace, 0};
        return true;
    }
    if (cp < 0x80)
        return char_key(static_cast<unsigned char>(cp), km);
    if (const auto* kp = find_number(keypad_keys, cp)) {
        km = {kp->k, kp->mods};
        return true;
    }
    return false;
}

std::uint16_t cp437_code(unsigned long cp)
{
    for (std::size_t i = 0; i < std::size(cp437_upper_half); ++i)
        if (cp437_upper_half[i] == cp)
            return static_cast<std::uint16_t>(0x80 + i);
    return 0;
}

// A character typed outside ASCII (UTF-8): its code page 437 code, scan code 0, when that code
// page has it.
scan scan_utf8(std::string_view in, bool timed_out)
{
    const auto lead = static_cast<unsigned char>(in[0]);
    std::size_t length;
    unsigned long cp, least;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2, cp = lead & 0x1fu, least = 0x80;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, cp = lead & 0x0fu, least = 0x800;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, cp = lead & 0x07u, least = 0x10000;
    else
        return junk(1);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == in.size())
            return timed_out ? junk(i) : more();
        const auto c = static_cast<unsigned char>(in[i]);
        if ((c & 0xc0) != 0x80)
            return junk(i);
        cp = cp << 6 | (c & 0x3fu);
    }
    if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return junk(length);
    const std::uint16_t code = cp437_code(cp);
    return code ? character(code, length) : junk(length);
}

// The parameters of a control sequence: numbers separated by ';', each possibly followed by
// ':' and sub-parameters. Only the first three and the first sub-parameter are kept; no key
// has more.
struct parameters {
    std::size_t count = 0;
    std::array<unsigned long, 3> value{}; // 0 where the parameter is empty
    std::array<unsigned long, 3> sub{};   // the first sub-parameter, 0 where there is none
    bool is_private = false;              // '<', '=', '>' or '?': a report, never a key

    unsigned long operator[](std::size_t i) const { return i < value.size() ? value[i] : 0; }
};

parameters parse_parameters(std::string_view text)
{
    constexpr unsigned long ceiling = 0xffffff; // large enough for every key, safe from overflow
    parameters p;
    if (text.empty())
        return p;
    p.count = 1;
    std::size_t field = 0; // 0: the parameter, 1: its first sub-parameter, 2: further ones
    for (const char c : text) {
        const std::size_t index = p.count - 1;
        if (c >= '0' && c <= '9') {
            if (index >= p.value.size() || field > 1)
                continue;
            auto& n = field == 0 ? p.value[index] : p.sub[index];
            n = n * 10 + static_cast<unsigned long>(c - '0');
            if (n > ceiling)
                n = ceiling;
        } else if (c == ';') {
            ++p.count;
            field = 0;
        } else if (c == ':') {
            ++field;
        } else {
            p.is_private = true;
        }
    }
    return p;
}

// The modifiers that parameter i gives (1 + Shift 1 + Alt 2 + Ctrl 4; Super, Hyper, Meta and
// the lock states have no place on the PC keyboard). Sets release when its event type, the
// kitty protocol's sub-parameter, is 3.
unsigned modifiers(const parameters& p, std::size_t i, bool& release)
{
    if (i >= p.count || i >= p.value.size())
        return 0;
    release = p.sub[i] == 3;
    const unsigned long m = p.value[i];
    return m == 0 ? 0 : static_cast<unsigned>((m - 1) & (mod_shift | mod_alt | mod_ctrl));
}

// A key given by its code point (CSI u and modifyOtherKeys), with the modifiers mods.
scan codepoint_keystroke(unsigned long cp, unsigned mods, std::size_t used)
{
    key_mods km{};
    if (codepoint_key(cp, km))
        return keystroke(km.k, km.mods | mods, used);
    if (cp >= 0x80 && (mods & (mod_ctrl | mod_alt)) == 0)
        if (const std::uint16_t code = cp437_code(cp))
            return character(code, used);
    return junk(used);
}

// ESC [ ...: a control sequence, ECMA-48 style: parameter bytes 0x30-0x3F, intermediate bytes
// 0x20-0x2F, one final byte 0x40-0x7E. rxvt's '$' after the parameters is taken as final.
scan scan_csi(std::string_view in, bool timed_out)
{
    const std::size_t n = in.size();
    if (n == 2)
        return timed_out ? keystroke(key::left_bracket, mod_alt, 2) : more();
    // An X10 mouse report: ESC [ M and three bytes of button and position.
    if (in[2] == 'M')
        return n >= 6 ? junk(6) : timed_out ? junk(n) : more();

    std::size_t i = 2;
    while (i < n && in[i] >= 0x30 && in[i] <= 0x3f)
        ++i;
    const std::size_t params_end = i;
    if (!(i < n && in[i] == '$' && i > 2))
        while (i < n && in[i] >= 0x20 && in[i] <= 0x2f)
            ++i;
    if (i == n)
        return timed_out ? junk(n) : more();
    const char final = in[i];
    if (final < 0x40 && final != '$')
        return junk(i); // broken off: what follows is read anew
    if (final > 0x7e)
        return junk(i);
    const std::size_t used = i + 1;
    if (i > params_end && final != '$')
        return junk(used); // intermediate bytes: no key sends them

    const parameters p = parse_parameters(in.substr(2, params_end - 2));
    if (p.is_private)
        return junk(used);
    bool release = false;
    scan s = junk(used);
    if (final == '~' && p.count >= 3 && p[0] == 27) {
        // xterm's modifyOtherKeys: ESC [ 27 ; modifier ; code point ~
        s = codepoint_keystroke(p[2], modifiers(p, 1, release), used);
    } else if (final == '~') {
        if (const auto* t = find_number(tilde_keys, p[0]))
            s = keystroke(t->k, t->mods | modifiers(p, 1, release), used);
    } else if (final == 'u') {
        s = codepoint_keystroke(p[0], modifiers(p, 1, release), used);
    } else if (const auto* r = find_final(rxvt_suffixes, final)) {
        if (p.count == 1)
            if (const auto* t = find_number(tilde_keys, p[0]))
                s = keystroke(t->k, t->mods | r->mods, used);
    } else if (const auto* l = find_final(csi_letter_keys, final)) {
        // ESC [ 1 ; modifier letter, or the modifier alone. Another number before the modifier
        // makes it a report (the cursor position, ESC [ row ; column R), not a key.
        if (p.count < 2 || p[0] <= 1) {
            const unsigned mods = modifiers(p, p.count >= 2 ? 1 : 0, release);
            s = keystroke(l->k, l->mods | mods, used);
        }
    }
    return release ? junk(used) : s;
}

// ESC O ...: a single shift 3 sequence, optionally with the modifier before the final letter.
scan scan_ss3(std::string_view in, bool timed_out)
{
    const std::size_t n = in.size();
    const scan alt_shift_o = keystroke(key::o, mod_alt | mod_shift, 2);
    if (n == 2)
        return timed_out ? alt_shift_o : more();
    std::size_t i = 2;
    while (i < n && in[i] >= 0x30 && in[i] <= 0x3f)
        ++i;
    if (i == n)
        return timed_out ? junk(n) : more();
    const char final = in[i];
    if (final < 0x40 || final > 0x7e)
        return i == 2 ? alt_shift_o : junk(i);
    const std::size_t used = i + 1;
    const parameters p = parse_parameters(in.substr(2, i - 2));
    const auto* l = find_final(ss3_letter_keys, final);
    if (!l || p.is_private)
        return junk(used);
    bool release = false;
    const unsigned mods = modifiers(p, p.count >= 2 ? 1 : 0, release);
    return keystroke(l->k, l->mods | mods, used);
}

// The longest sequence of table that input begins with; more when input is the beginning of
// a longer one and the wait has not run out.
template <class Table>
bool match_sequence(const Table& table, std::string_view in, bool timed_out, scan& result)
{
    std::size_t best = 0;
    bool longer = false;
    for (const auto& entry : table) {
        const std::string_view bytes = entry.bytes;
        if (bytes.empty())
            continue;
        if (bytes.size() > in.size()) {
            if (bytes.starts_with(in))
                longer = true;
        } else if (in.starts_with(bytes) && bytes.size() > best) {
            best = bytes.size();
            result = keystroke(entry.k, entry.mods, best);
        }
    }
    if (longer && !timed_out) {
        result = more();
        return true;
    }
    return best != 0;
}

scan scan_key(std::string_view in, bool timed_out, std::span<const key_string> terminal_keys,
              bool after_alt);

// ESC and what follows it: a control sequence, the Esc key, or Alt held with the next key.
scan scan_escape(std::string_view in, bool timed_out, std::span<const key_string> terminal_keys,
                 bool after_alt)
{
    if (in.size() == 1)
        return timed_out ? keystroke(key::esc, 0, 1) : more();
    if (in[1] == '[')
        return scan_csi(in, timed_out);
    if (in[1] == 'O')
        return scan_ss3(in, timed_out);
    if (after_alt)
        return keystroke(key::esc, 0, 1); // the key after an Alt prefix is Esc itself
    // ESC before a key: the terminal's way of sending that key with Alt.
    const scan next = scan_key(in.substr(1), timed_out, terminal_keys, true);
    switch (next.what) {
    case scan::keystroke:
        return keystroke(next.k, next.mods | mod_alt, next.used + 1);
    case scan::more:
        return next;
    case scan::character: // no code for Alt with a character outside ASCII
    case scan::junk:
        break;
    }
    return junk(next.used + 1);
}

scan scan_key(std::string_view in, bool timed_out, std::span<const key_string> terminal_keys,
              bool after_alt)
{
    scan s;
    if (match_sequence(terminal_keys, in, timed_out, s) ||
        match_sequence(fixed_sequences, in, timed_out, s))
        return s;
    const auto c = static_cast<unsigned char>(in[0]);
    if (c == esc_char)
        return scan_escape(in, timed_out, terminal_keys, after_alt);
    if (c < 0x20)
        return keystroke(control_keys[c].k, control_keys[c].mods, 1);
    if (c == del_char)
        return keystroke(key::backspace, 0, 1);
    if (c >= 0x80)
        return scan_utf8(in, timed_out);
    key_mods km{};
    if (char_key(c, km)) // every printable ASCII character has its key
        return keystroke(km.k, km.mods, 1);
    return junk(1);
}

} // namespace

std::uint16_t bios_code(key k, unsigned mods)
{
    const code_row& row = bios_codes[static_cast<std::size_t>(k)];
    if (mods & mod_alt)
        return row.alt;
    if (mods & mod_ctrl)
        return row.ctrl;
    if (mods & mod_shift)
        return row.shift;
    return row.plain;
}

decoded decode_key(std::string_view input, bool timed_out, std::span<const key_string> terminal_keys)
{
    if (input.empty())
        return {decode_status::need_more, 0, 0};
    const scan s = scan_key(input, timed_out, terminal_keys, false);
    switch (s.what) {
    case scan::keystroke:
        if (const std::uint16_t code = bios_code(s.k, s.mods))
            return {decode_status::code, code, s.used};
        break;
    case scan::character:
        return {decode_status::code, s.code, s.used};
    case scan::more:
        return {decode_status::need_more, 0, 0};
    case scan::junk:
        break;
    }
    return {decode_status::skip, 0, s.used};
}

} // namespace dos
