// Fuzzing keyprobe's key decoder with any byte stream a terminal might send. Properties:
// - every code it yields is one the BIOS standard read returns: a code of the key table, or a
//   character of the upper half of code page 437 (scan code 0);
// - it always takes between 1 and all of the bytes it has, waits for more only while the wait
//   has not run out, and so works through any stream to its end;
// - a decision, once made, stands: more bytes arriving behind it, or the wait running out, do
//   not change it;
// - all of this with st's own forms, the keypad's editing forms and BS as Ctrl+Backspace as well;
// - the reader of terminal answers takes at least one and at most all of the bytes for an
//   answer, none otherwise, and waits for more only while the wait has not run out.
//
// The first byte of an input says where the stream is split for the last property (its low 7
// bits, as a share of the rest) and whether the terminal's own key strings are given (bit 7);
// the next byte, if any, is a key string of that terminal for F5, to collide with the others.
#include "keydecode.h"
#include "termfamily.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using dos::decode_key;
using dos::decode_status;
using dos::decoded;
using dos::key;

// Every code the decoder may yield.
const std::set<std::uint16_t>& bios_codes()
{
    static const std::set<std::uint16_t> codes = [] {
        std::set<std::uint16_t> s;
        for (unsigned k = 0; k <= static_cast<unsigned>(dos::last_key); ++k)
            for (unsigned mods = 0; mods < 8; ++mods)
                if (const std::uint16_t c = dos::bios_code(static_cast<key>(k), mods))
                    s.insert(c);
        for (std::uint16_t c = 0x80; c <= 0xff; ++c)
            s.insert(c);
        return s;
    }();
    return codes;
}

bool same(const decoded& a, const decoded& b)
{
    return a.status == b.status && a.code == b.code && a.used == b.used;
}

// The checks every single result must pass.
void check_one(std::string_view in, bool timed_out, const decoded& d)
{
    switch (d.status) {
    case decode_status::code:
        if (bios_codes().count(d.code) == 0)
            std::abort();
        [[fallthrough]];
    case decode_status::skip:
        if (d.used < 1 || d.used > in.size())
            std::abort();
        break;
    case decode_status::need_more:
        if (d.used != 0 || (timed_out && !in.empty()))
            std::abort();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        const decoded d = decode_key({}, false);
        if (d.status != decode_status::need_more || d.used != 0)
            std::abort();
        return 0;
    }
    std::vector<dos::key_string> terminal;
    std::size_t skip = 1;
    if (data[0] & 0x80) {
        terminal = {{"\x1bOP", key::f1, 0}, {"\x1b[11~", key::f1, 0}, {"\x1b[1;5D", key::left, dos::mod_ctrl},
                    {"\x7f", key::backspace, 0}, {"\x1b[3~", key::del, 0}};
        if (size > 1) {
            terminal.push_back({std::string(1, static_cast<char>(data[1])), key::f5, 0});
            skip = 2;
        }
    }
    const std::string_view stream(reinterpret_cast<const char*>(data) + skip, size - skip);

    // The whole stream, keystroke by keystroke, first as it arrives at once and the wait for
    // more never running out, then with the wait run out: every step takes bytes.
    for (const dos::key_forms forms : {dos::key_forms{}, dos::key_forms{true, true, true}})
        for (bool timed_out : {false, true}) {
            std::string_view rest = stream;
            while (!rest.empty()) {
                const decoded d = decode_key(rest, timed_out, terminal, forms);
                check_one(rest, timed_out, d);
                if (d.status == decode_status::need_more)
                    break; // only while the wait has not run out
                if (!timed_out) {
                    // Made without waiting, the same decision when the wait has run out.
                    if (!same(decode_key(rest, true, terminal, forms), d))
                        std::abort();
                }
                rest.remove_prefix(d.used);
            }
        }

    for (bool timed_out : {false, true}) {
        const dos::terminal_answer a = dos::read_answer(stream, timed_out);
        const bool answer =
            a.kind != dos::answer_kind::none && a.kind != dos::answer_kind::need_more;
        if (answer ? a.used < 1 || a.used > stream.size() : a.used != 0)
            std::abort();
        if (a.kind == dos::answer_kind::need_more && timed_out)
            std::abort();
    }

    // The stream split in two: what the first part decides, the whole stream decides alike.
    const std::size_t split = stream.size() * (data[0] & 0x7f) / 0x7f;
    const std::string_view first = stream.substr(0, split);
    const decoded early = decode_key(first, false, terminal);
    check_one(first, false, early);
    if (early.status != decode_status::need_more && !same(decode_key(stream, false, terminal), early))
        std::abort();
    return 0;
}
