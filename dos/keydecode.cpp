#include "keydecode.h"

#include "termfamily.h"

#include <algorithm>
#include <array>

namespace dos {

namespace {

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
constexpr char bs_char = 0x08;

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

// st's own forms of the editing keys, sent outside keypad-transmit mode. ESC [ P is F1 on other
// terminals, so these count only on st.
constexpr sequence st_sequences[] = {
    {"\x1b[P", key::del, 0}, {"\x1b[4h", key::insert, 0}, {"\x1b[4l", key::insert, mod_shift},
    {"\x1b[J", key::end, mod_ctrl}, {"\x1b[K", key::end, mod_shift},
    {"\x1b[2J", key::home, mod_shift}, {"\x1b[2K", key::del, mod_shift},
    {"\x1b[L", key::insert, mod_ctrl}, {"\x1b[M", key::del, mod_ctrl},
};

// The start of an XTVERSION answer, a device control string ended by ESC \ (or BEL).
constexpr std::string_view version_answer = "\x1bP>|";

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

// ESC O letter: the same keys in application mode; rxvt's lower-case a to d are the arrows with
// Ctrl; the keypad in application mode (keypad-transmit): Enter, * + - . / and the digits.
constexpr lettered_key ss3_letter_keys[] = {
    {'A', key::up, 0}, {'B', key::down, 0}, {'C', key::right, 0}, {'D', key::left, 0},
    {'H', key::home, 0}, {'F', key::end, 0},
    {'P', key::f1, 0}, {'Q', key::f2, 0}, {'R', key::f3, 0}, {'S', key::f4, 0},
    {'a', key::up, mod_ctrl}, {'b', key::down, mod_ctrl},
    {'c', key::right, mod_ctrl}, {'d', key::left, mod_ctrl},
    {'M', key::enter, 0}, {'j', key::kp_star, 0}, {'k', key::kp_plus, 0},
    {'m', key::kp_minus, 0}, {'n', key::kp_period, 0}, {'o', key::slash, 0},
    {'p', key::kp_0, 0}, {'q', key::kp_1, 0}, {'r', key::kp_2, 0}, {'s', key::kp_3, 0},
    {'t', key::kp_4, 0}, {'u', key::kp_5, 0}, {'v', key::kp_6, 0}, {'w', key::kp_7, 0},
    {'x', key::kp_8, 0}, {'y', key::kp_9, 0},
};

// The keypad's forms in keypad-transmit mode on terminals that send them only with Num Lock off:
// its editing keys. Keypad 5 (ESC O u) is then no key that the standard read returns.
constexpr lettered_key ss3_keypad_editing_keys[] = {
    {'p', key::insert, 0}, {'q', key::end, 0}, {'r', key::down, 0}, {'s', key::page_down, 0},
    {'t', key::left, 0}, {'v', key::right, 0}, {'w', key::home, 0}, {'x', key::up, 0},
    {'y', key::page_up, 0}, {'n', key::del, 0},
};

// The kitty keyboard protocol's numbers for the keypad keys. Keypad Enter and /, and the
// keypad's cursor and editing keys, return the same code as their gray twins.
constexpr numbered_key keypad_keys[] = {
    {57399, key::kp_0, 0}, {57400, key::kp_1, 0}, {57401, key::kp_2, 0}, {57402, key::kp_3, 0},
    {57403, key::kp_4, 0}, {57404, key::kp_5, 0}, {57405, key::kp_6, 0}, {57406, key::kp_7, 0},
    {57407, key::kp_8, 0}, {57408, key::kp_9, 0}, {57410, key::kp_period, 0},
    {57411, key::slash, 0}, {57412, key::kp_star, 0}, {57413, key::kp_minus, 0},
    {57414, key::enter, 0}, {57415, key::kp_plus, 0},
    {57417, key::left, 0}, {57418, key::right, 0}, {57419, key::up, 0}, {57420, key::down, 0},
    {57421, key::page_up, 0}, {57422, key::page_down, 0}, {57423, key::home, 0},
    {57424, key::end, 0}, {57425, key::insert, 0}, {57426, key::del, 0},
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

// The entry of table whose number (or final character) is the one given; null when none is.
template <class Table>
auto find_number(const Table& table, unsigned long number)
{
    const auto it = std::find_if(std::begin(table), std::end(table),
                                 [number](const auto& entry) { return entry.number == number; });
    return it == std::end(table) ? nullptr : &*it;
}

template <class Table>
auto find_final(const Table& table, char final)
{
    const auto it = std::find_if(std::begin(table), std::end(table),
                                 [final](const auto& entry) { return entry.final == final; });
    return it == std::end(table) ? nullptr : &*it;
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

// A byte with the eighth bit set that begins no UTF-8 character: a character of ISO 8859-1, as
// a terminal sends it outside a UTF-8 locale. It is a typed character, even where a terminal in
// eight-bit meta mode sends the same byte for Alt with a key.
scan latin1_character(unsigned char c)
{
    const std::uint16_t code = c >= 0xa0 ? cp437_code(c) : 0;
    return code ? character(code, 1) : junk(1);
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
        return latin1_character(lead);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == in.size())
            return timed_out ? latin1_character(lead) : more();
        const auto c = static_cast<unsigned char>(in[i]);
        if ((c & 0xc0) != 0x80)
            return latin1_character(lead);
        cp = cp << 6 | (c & 0x3fu);
    }
    if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return junk(length);
    const std::uint16_t code = cp437_code(cp);
    return code ? character(code, length) : junk(length);
}

// The modifiers that parameter i gives (1 + Shift 1 + Alt 2 + Ctrl 4; Super, Hyper, Meta and
// the lock states have no place on the PC keyboard). Sets release when its event type, the
// kitty protocol's sub-parameter, is 3.
unsigned modifiers(const sequence_parameters& p, std::size_t i, bool& release)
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
    // '$' ends rxvt's keys; after a private marker it is the intermediate byte of a report
    // (ESC [ ? mode ; state $ y).
    const bool marked = in[2] >= 0x3c && in[2] <= 0x3f;
    if (!(i < n && in[i] == '$' && i > 2 && !marked))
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

    const sequence_parameters p = parse_parameters(in.substr(2, params_end - 2));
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
scan scan_ss3(std::string_view in, bool timed_out, key_forms forms)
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
    const sequence_parameters p = parse_parameters(in.substr(2, i - 2));
    const lettered_key* l = nullptr;
    if (forms.keypad_editing) {
        if (final == 'u')
            return junk(used);
        l = find_final(ss3_keypad_editing_keys, final);
    }
    if (!l)
        l = find_final(ss3_letter_keys, final);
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

// What the decoder knows of the terminal, and whether an Alt prefix has been read.
struct context {
    std::span<const key_string> terminal_keys;
    key_forms forms;
    bool after_alt = false;
};

scan scan_key(std::string_view in, bool timed_out, const context& cx);

// ESC P > |: the terminal's version string (XTVERSION, read as termfamily.h reads it), however
// late it comes, or Alt+Shift+P. Broken off, or cut short by the wait, it ends before the next
// ESC.
bool scan_version_answer(std::string_view in, bool timed_out, scan& result)
{
    const terminal_answer a = read_answer(in, timed_out);
    if (a.kind == answer_kind::version)
        result = junk(a.used);
    else if (a.kind == answer_kind::need_more)
        result = more();
    else if (in.starts_with(version_answer))
        result = junk(std::min(in.find(esc_char, 1), in.size()));
    else
        return false;
    return true;
}

// ESC and what follows it: a control sequence, the Esc key, or Alt held with the next key.
scan scan_escape(std::string_view in, bool timed_out, const context& cx)
{
    if (in.size() == 1)
        return timed_out ? keystroke(key::esc, 0, 1) : more();
    if (in[1] == '[')
        return scan_csi(in, timed_out);
    if (in[1] == 'O')
        return scan_ss3(in, timed_out, cx.forms);
    scan s;
    if (in[1] == 'P' && scan_version_answer(in, timed_out, s))
        return s;
    if (cx.after_alt)
        return keystroke(key::esc, 0, 1); // the key after an Alt prefix is Esc itself
    // ESC before a key: the terminal's way of sending that key with Alt.
    context alt = cx;
    alt.after_alt = true;
    const scan next = scan_key(in.substr(1), timed_out, alt);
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

scan scan_key(std::string_view in, bool timed_out, const context& cx)
{
    scan s;
    if (match_sequence(cx.terminal_keys, in, timed_out, s) ||
        (cx.forms.st && match_sequence(st_sequences, in, timed_out, s)) ||
        match_sequence(fixed_sequences, in, timed_out, s))
        return s;
    const auto c = static_cast<unsigned char>(in[0]);
    if (c == esc_char)
        return scan_escape(in, timed_out, cx);
    if (c == bs_char && cx.forms.bs_is_ctrl_backspace)
        return keystroke(key::backspace, mod_ctrl, 1);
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

sequence_parameters parse_parameters(std::string_view text)
{
    constexpr unsigned long ceiling = 0xffffff; // large enough for every key, safe from overflow
    sequence_parameters p;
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

decoded decode_key(std::string_view input, bool timed_out,
                   std::span<const key_string> terminal_keys, key_forms forms)
{
    if (input.empty())
        return {decode_status::need_more, 0, 0};
    const scan s = scan_key(input, timed_out, context{terminal_keys, forms});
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
