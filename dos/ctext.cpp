#include "ctext.h"

#include "escaped.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace dos {

namespace {

bool name_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool name_char(char c)
{
    return name_start(c) || (c >= '0' && c <= '9');
}

// What is wrong on a line, as the messages give it ("3: ...").
std::string at_line(std::uint64_t line, const std::string& what)
{
    return std::to_string(line) + ": " + what;
}

// A token: a name, a number (its value) or one character of punctuation.
struct token {
    enum { name, number, punct, end } kind = end;
    std::string_view text;
    std::uint64_t value = 0;
    std::uint64_t line = 0;
};

// The value of a C integer constant (decimal, 0x hex, 0 octal, a suffix of u and l); false when
// it is none or does not fit 64 bits.
bool number_value(std::string_view s, std::uint64_t& value)
{
    while (!s.empty() && (s.back() == 'u' || s.back() == 'U' || s.back() == 'l' || s.back() == 'L'))
        s.remove_suffix(1);
    unsigned base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (s.size() > 1 && s[0] == '0') {
        base = 8;
        s.remove_prefix(1);
    }
    if (s.empty())
        return false;
    value = 0;
    for (const char c : s) {
        const unsigned d = c >= '0' && c <= '9' ? unsigned(c - '0')
                           : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                           : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                  : 99;
        if (d >= base || value > (UINT64_MAX - d) / base)
            return false;
        value = value * base + d;
    }
    return true;
}

// The text in double quotes, each of its bytes told apart (dos::escaped). (Built by appending:
// g++ 12 warns wrongly of an overlap in the sum of a literal and a string.)
std::string in_quotes(std::string_view text)
{
    std::string s(1, '"');
    s.append(escaped(text));
    s += '"';
    return s;
}

// Splits the text into tokens, a line of a directive ('#' first on its line) at a time.
class lexer {
public:
    explicit lexer(std::string_view text) : text_(text) {}

    // The next token; in a directive, the end of its line is a token end of its own. False,
    // with why set, for a comment never closed or a number that is none.
    bool next(token& t, std::string& why)
    {
        for (;;) {
            while (at_ < text_.size() && is_blank(text_[at_])) {
                if (text_[at_] == '\n') {
                    ++line_;
                    line_start_ = true;
                    if (directive_) {
                        directive_ = false;
                        ++at_;
                        t = {token::end, {}, 0, line_ - 1};
                        return true;
                    }
                }
                ++at_;
            }
            if (text_.compare(at_, 2, "/*") == 0) {
                const std::size_t close = text_.find("*/", at_ + 2);
                if (close == std::string_view::npos)
                    return fail(why, "a comment is not closed");
                for (std::size_t i = at_; i < close; ++i)
                    line_ += text_[i] == '\n';
                at_ = close + 2;
                continue;
            }
            if (text_.compare(at_, 2, "//") == 0) {
                at_ = std::min(text_.find('\n', at_), text_.size());
                continue;
            }
            if (text_.compare(at_, 2, "\\\n") == 0) { // a line continued
                at_ += 2;
                ++line_;
                continue;
            }
            break;
        }
        t.line = line_;
        if (at_ == text_.size()) {
            t.kind = token::end;
            directive_ = false;
            return true;
        }
        const char c = text_[at_];
        const std::size_t start = at_;
        if (c == '#' && line_start_)
            directive_ = true;
        line_start_ = false;
        if (name_start(c) || (c >= '0' && c <= '9')) {
            while (at_ < text_.size() && name_char(text_[at_]))
                ++at_;
            t.text = text_.substr(start, at_ - start);
            if (name_start(c)) {
                t.kind = token::name;
                return true;
            }
            t.kind = token::number;
            if (!number_value(t.text, t.value))
                return fail(why, in_quotes(t.text) + " is no number that fits 64 bits");
            return true;
        }
        ++at_;
        t.kind = token::punct;
        t.text = text_.substr(start, 1);
        return true;
    }

    bool in_directive() const { return directive_; }

private:
    static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

    bool fail(std::string& why, const std::string& what) const
    {
        why = at_line(line_, what);
        return false;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::uint64_t line_ = 1;
    bool line_start_ = true, directive_ = false;
};

std::string quoted(const token& t)
{
    return t.kind == token::end ? std::string("the end") : in_quotes(t.text);
}

} // namespace

bool read_c_bitmap(std::string_view text, c_bitmap& b, std::string& why)
{
    c_bitmap r; // b only once it is whole
    lexer lex(text);
    token t;
    const auto next = [&] { return lex.next(t, why); };
    const auto is = [&t](const char* p) { return t.kind == token::punct && t.text == p; };
    // What is wrong where the token found is not the one wanted.
    const auto fail = [&why](const token& found, const std::string& wanted) {
        why = at_line(found.line, "expected " + wanted + ", found " + quoted(found));
        return false;
    };
    // Moves past the punctuation p, or fails where something else stands.
    const auto expect = [&](const char* p, const std::string& wanted = {}) {
        return is(p) ? next() : fail(t, wanted.empty() ? in_quotes(p) : wanted);
    };
    bool have_array = false;
    if (!next())
        return false;
    while (t.kind != token::end) {
        if (is("#") && lex.in_directive()) {
            // A directive: a #define of a number is kept, any other line passed over.
            std::vector<token> words;
            for (;;) {
                if (!next())
                    return false;
                if (t.kind == token::end)
                    break;
                words.push_back(t);
            }
            if (words.size() >= 3 && words[0].text == "define" && words[1].kind == token::name) {
                std::size_t v = 2;
                bool negative = false;
                if (words[v].kind == token::punct && (words[v].text == "-" || words[v].text == "+"))
                    negative = words[v++].text == "-";
                if (v + 1 == words.size() && words[v].kind == token::number) {
                    const std::uint64_t m = words[v].value;
                    if (m > (negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX))) {
                        why = at_line(words[v].line, "the number of " + std::string(words[1].text) + " is too big");
                        return false;
                    }
                    const std::int64_t value = negative ? std::int64_t(0 - m) : std::int64_t(m);
                    r.defines[std::string(words[1].text)] = {value, words[1].line};
                }
            }
            if (!next())
                return false;
            continue;
        }
        // A declaration: words, the name, "[", an optional size, "]", then ";" or an initializer.
        std::vector<std::string> words;
        std::uint64_t name_line = t.line;
        while (t.kind == token::name) {
            words.emplace_back(t.text);
            name_line = t.line;
            if (!next())
                return false;
        }
        if (words.size() < 2 || !is("["))
            return fail(t, "an array");
        if (!next() || (t.kind == token::number && !next()) || !expect("]"))
            return false;
        if (is(";")) { // a declaration alone
            if (!next())
                return false;
            continue;
        }
        if (!expect("=") || !expect("{"))
            return false;
        if (have_array) {
            why = at_line(name_line, "a second array");
            return false;
        }
        have_array = true;
        r.array = words.back();
        words.pop_back();
        r.type = std::move(words);
        r.array_line = name_line;
        // The numbers, each followed by a comma but for the last, which may have one too.
        while (!is("}")) {
            if (t.kind != token::number)
                return fail(t, "a number");
            r.values.push_back(t.value);
            if (!next())
                return false;
            if (!is("}") && !expect(",", "\",\" or \"}\""))
                return false;
        }
        if (!next() || !expect(";"))
            return false;
    }
    if (!have_array) {
        why = "no array of the bitmap's bits";
        return false;
    }
    b = std::move(r);
    return true;
}

bool c_bitmap_pixels(const c_bitmap& b, std::uint64_t width, std::uint64_t height, const c_layout& layout, picture& p,
                     std::string& why)
{
    const std::uint64_t n = b.values.size();
    if (layout.values_per_row == 0) {
        if (height == 0 && n == 0) {
            p = picture{};
            return true;
        }
        why = "rows of no pixels: the width is 0 and the height " + std::to_string(height);
        return false;
    }
    // The values the bitmap takes, counted without overflow.
    const bool huge = height > UINT64_MAX / layout.values_per_row;
    if (huge || height * layout.values_per_row != n) {
        why = at_line(b.array_line, b.array + " holds " + std::to_string(n) + " values where a bitmap of " +
                      std::to_string(width) + " x " + std::to_string(height) + " takes " +
                      (huge ? "more" : std::to_string(height * layout.values_per_row)));
        return false;
    }
    const std::uint64_t top = layout.bits == 64 ? UINT64_MAX : (std::uint64_t{1} << layout.bits) - 1;
    for (const std::uint64_t v : b.values)
        if (v > top) {
            char text[40];
            std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
            why = at_line(b.array_line, b.array + " holds " + text + ", more than " + std::to_string(layout.bits) + " bits");
            return false;
        }
    // Every pixel lies in a value, so the pixels are at most bits times the values.
    picture q;
    q.width = width;
    q.height = height;
    q.pixels.resize(static_cast<std::size_t>(width * height));
    for (std::uint64_t y = 0; y < height; ++y)
        for (std::uint64_t x = 0; x < width; ++x) {
            const std::uint64_t v = b.values[static_cast<std::size_t>(y * layout.values_per_row + x / layout.bits)];
            const unsigned bit = static_cast<unsigned>(x % layout.bits);
            q.pixels[static_cast<std::size_t>(y * width + x)] = (v >> (layout.msb_first ? layout.bits - 1 - bit : bit)) & 1;
        }
    p = std::move(q);
    return true;
}

bool c_define(const c_bitmap& b, const std::string& name, std::int64_t lowest, std::int64_t highest,
              std::int64_t& value, std::string& why)
{
    const auto d = b.defines.find(name);
    if (d == b.defines.end()) {
        why = "no #define of " + name;
        return false;
    }
    if (d->second.value < lowest || d->second.value > highest) {
        why = at_line(d->second.line, name + " is " + std::to_string(d->second.value) + ", not within " +
                      std::to_string(lowest) + " to " + std::to_string(highest));
        return false;
    }
    value = d->second.value;
    return true;
}

bool c_hot_spot(const c_bitmap& b, const std::string& x_name, const std::string& y_name, picture& p, std::string& why)
{
    const bool x_p = b.defines.count(x_name) != 0, y_p = b.defines.count(y_name) != 0;
    if (x_p != y_p) {
        why = "no #define of " + (x_p ? y_name : x_name) + " beside " + (x_p ? x_name : y_name);
        return false;
    }
    std::int64_t x = 0, y = 0;
    if (x_p && (!c_define(b, x_name, INT16_MIN, INT16_MAX, x, why) || !c_define(b, y_name, INT16_MIN, INT16_MAX, y, why)))
        return false;
    p.hot_p = x_p;
    p.hot_x = static_cast<std::int16_t>(x);
    p.hot_y = static_cast<std::int16_t>(y);
    return true;
}

} // namespace dos
