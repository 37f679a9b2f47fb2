/*
 * Works out which terminal is at the other end, from its TERM name or from what it answers, and
 * splits such answers off the front of the input. read_answer() classifies the bytes and says how
 * many they take; family_answering() matches a version text or a type number to a row of the
 * table, and family_of() matches a name. Both lookups hand out rows of the one constant table,
 * which stay valid for the whole run. Only name, version and type are read here; the other columns
 * go out with the row.
 */
#include "termfamily.h"

#include <algorithm>
#include <iterator>

namespace dos {

namespace {

// The forms of the keys that tell the families apart (key_forms).
constexpr key_forms usual_keys{}, keypad_editing{false, false, true}, st_keys{false, true, true};

// The families, one row each; the last row is every other terminal.
constexpr terminal_family families[] = {
    // name       asked                  keys            keypad   version    type  other ctrl_h alt_off
    {"xterm",     asking::always,         usual_keys,     true,   "XTerm(",   41,  true,  true,  true},
    {"mlterm",    asking::always,         keypad_editing, true,   "mlterm",   24,  true,  true,  true},
    // tmux passes keys on with their modifiers (modifyOtherKeys' forms) where its option
    // extended-keys allows it, and takes the request for itself, never to the terminal outside.
    {"tmux",      asking::always,         usual_keys,     true,   "tmux ",    84,  true,  false, false},
    {"kitty",     asking::always,         usual_keys,     true,   "",         0,   false, false, false},
    {"foot",      asking::always,         usual_keys,     true,   "",         0,   false, false, false},
    {"alacritty", asking::always,         usual_keys,     true,   "",         0,   false, false, false},
    {"wezterm",   asking::always,         usual_keys,     true,   "",         0,   false, false, false},
    {"contour",   asking::always,         usual_keys,     true,   "",         0,   false, false, false},
    {"st",        asking::by_description, st_keys,        true,   "",         0,   false, false, false},
    {"rxvt",      asking::by_description, usual_keys,     false,  "",         0,   false, false, false},
    {"linux",     asking::never,          usual_keys,     true,   "",         0,   false, false, false},
    {"vt100",     asking::never,          usual_keys,     true,   "",         0,   false, false, false},
    {"vt102",     asking::never,          usual_keys,     true,   "",         0,   false, false, false},
    {"vt220",     asking::never,          usual_keys,     true,   "",         0,   false, false, false},
    {"vt52",      asking::never,          usual_keys,     true,   "",         0,   false, false, false},
    {"dumb",      asking::never,          usual_keys,     true,   "",         0,   false, false, false},
    {"cons25",    asking::never,          usual_keys,     true,   "",         0,   false, false, false},
    {"ansi",      asking::never,          usual_keys,     true,   "",         0,   false, false, false},
    {"",          asking::by_description, usual_keys,     true,   "",         0,   false, false, false},
};

// The name must end or go on with '-': "xterm-256color" is of "xterm", but "stterm" is not of
// "st".
bool of_family(std::string_view term, std::string_view family)
{
    return term.starts_with(family) && (term.size() == family.size() || term[family.size()] == '-');
}

// The start of an XTVERSION answer, a device control string ended by ESC \ (or BEL).
constexpr std::string_view version_answer = "\x1bP>|";
constexpr char esc_char = 0x1b;

} // namespace

// The search stops before the last row, so a name that nothing matches gets the position of that
// row, which is a valid one. The catch-all must therefore stay last.
const terminal_family& family_of(std::string_view term)
{
    const auto of_it = [term](const terminal_family& f) { return of_family(term, f.name); };
    return *std::find_if(std::begin(families), std::end(families) - 1, of_it);
}

// A version text decides alone when there is one: if no row's prefix fits it, the result is null
// even where the type would match. The type counts only with an empty version and secondary true,
// so 84 then gives the tmux row.
const terminal_family* family_answering(std::string_view version, bool secondary,
                                        unsigned long type)
{
    for (const terminal_family& f : families) {
        // Rows with neither mark must be skipped, as every text starts with an empty prefix. For
        // the same reason a row given a type needs a version prefix too.
        if (f.version.empty() && f.type == 0)
            continue;
        if (version.empty() ? secondary && f.type == type : version.starts_with(f.version))
            return &f;
    }
    return nullptr;
}

// Looks only at the front of the input. Bytes that cannot be an answer come back as a default
// terminal_answer, a proper but unfinished beginning as need_more, or as none once timed_out says
// that no more will come.
terminal_answer read_answer(std::string_view in, bool timed_out)
{
    terminal_answer a;
    // A proper beginning of an answer: the rest may still come.
    const auto beginning = [timed_out] {
        terminal_answer b;
        b.kind = timed_out ? answer_kind::none : answer_kind::need_more;
        return b;
    };
    const std::size_t n = in.size();
    if (n == 0)
        return beginning();
    if (in[0] != esc_char)
        return a;
    if (n == 1)
        return beginning();
    if (in[1] == 'P') {
        // Too short to hold the whole introducer: it is a beginning only if it agrees with it so
        // far, as ESC P > does.
        if (n < version_answer.size())
            return version_answer.starts_with(in) ? beginning() : a;
        if (!in.starts_with(version_answer))
            return a;
        const std::size_t end = in.find_first_of("\x1b\x07", version_answer.size()); // ESC \ or BEL
        if (end == std::string_view::npos || (in[end] == esc_char && end + 1 == n))
            return beginning();
        if (in[end] == esc_char && in[end + 1] != '\\')
            return a; // broken off
        a.kind = answer_kind::version;
        // The ending is counted as used but kept out of the text: for "tmux 3.4" ended by ESC \,
        // end is 4 + 8 = 12, used is 14 and the text is those 8 characters.
        a.used = end + (in[end] == esc_char ? 2 : 1);
        // A view into the input, if text is one, lasts no longer than the bytes behind it.
        a.text = in.substr(version_answer.size(), end - version_answer.size());
        return a;
    }
    if (in[1] != '[')
        return a;
    if (n == 2)
        return beginning();
    const char marker = in[2];
    // Without one of these markers the sequence is left alone, as a cursor key's ESC [ A is.
    if (marker != '?' && marker != '>')
        return a;
    std::size_t i = 3;
    while (i < n && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';'))
        ++i;
    // Digits and semicolons up to the end of the input: the final byte, which tells the kind, has
    // yet to come.
    if (i == n)
        return beginning();
    const sequence_parameters p = parse_parameters(in.substr(3, i - 3));
    a.first = p[0];
    a.used = i + 1;
    switch (in[i]) {
    case 'c':
        a.kind = marker == '?' ? answer_kind::primary : answer_kind::secondary;
        break;
    case 'u':
        // The marker matters here: ESC [ > with a final u is no answer and leaves the kind as it
        // was.
        if (marker == '?' && p.count <= 1)
            a.kind = answer_kind::key_flags;
        break;
    case '$':
        // This ending has two bytes, so '$' alone cannot be judged yet.
        if (i + 1 == n)
            return beginning();
        if (marker == '?' && in[i + 1] == 'y' && p.count == 2) {
            a.kind = answer_kind::mode;
            a.second = p[1];
            // One more than the count set above, for the y after '$': ESC [ ? 7 ; 1 $ y has its
            // '$' at 6 and uses 8 bytes.
            a.used = i + 2;
        }
        break;
    default:
        break;
    }
    // first and used were filled in before the kind was known; a fresh value keeps them from going
    // out with a sequence that is no answer.
    return a.kind == answer_kind::none ? terminal_answer{} : a;
}

} // namespace dos
