// From the bytes a terminal sends for a keystroke to the code that the PC BIOS standard keyboard
// read returns for the same key on a US keyboard (keycode.h).
//
// decode_key is a pure function of the bytes received so far and of whether the short wait for
// more of them ran out, so it is tested, and can be fuzzed, without a terminal.
#pragma once

#include "keycode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dos {

// A byte string that one terminal sends for a key (from its terminal description).
struct key_string {
    std::string bytes;
    key k;
    unsigned mods;
};

enum class decode_status {
    code,       // a keystroke the read returns: code holds it, used the bytes it took
    need_more,  // the bytes so far begin a keystroke: wait for more
    skip,       // the first used bytes are no keystroke the read returns: drop them
};

struct decoded {
    decode_status status;
    std::uint16_t code;  // for decode_status::code
    std::size_t used;    // bytes taken from the front of the input; 0 when more are needed
};

// What the terminal has been switched to, and which forms of its own it sends, where that
// changes what a byte string means.
struct key_forms {
    // BS (08) is Ctrl+Backspace: xterm's modifyOtherKeys is on, which sends Ctrl+H as a
    // sequence of its own, and the terminal's Backspace sends DEL.
    bool bs_is_ctrl_backspace = false;
    // The terminal is st, which outside keypad-transmit mode sends editing keys in forms of its
    // own (ESC [ P is Delete there, F1 elsewhere).
    bool st = false;
    // In keypad-transmit mode the keypad's ESC O p to y and ESC O n are its editing keys, as
    // with Num Lock off (ESC O w is Home), not its digits: the terminal sends the digits
    // themselves with Num Lock on (mlterm, st). Elsewhere they are the digits and the period.
    bool keypad_editing = false;
};

// The parameters of a control sequence: numbers separated by ';', each possibly followed by
// ':' and sub-parameters. Only the first three and the first sub-parameter are kept; no key,
// and no answer of a terminal (termfamily.h), has more.
struct sequence_parameters {
    std::size_t count = 0;
    std::array<unsigned long, 3> value{}; // 0 where the parameter is empty
    std::array<unsigned long, 3> sub{};   // the first sub-parameter, 0 where there is none
    bool is_private = false;              // '<', '=', '>' or '?': a report, never a key

    unsigned long operator[](std::size_t i) const { return i < value.size() ? value[i] : 0; }
};

sequence_parameters parse_parameters(std::string_view text);

// Decodes the keystroke at the front of input, the bytes received from the terminal and not yet
// decoded. timed_out tells that the wait for further bytes ran out, so an incomplete sequence is
// all there is: then the result for non-empty input is never need_more (a lone ESC is the Esc
// key). Sequences that terminal_keys lists are tried before the built-in ones. The terminal's
// version string (termfamily.h), however late it comes, is skipped, as are the other answers,
// which no key sends. For code and skip, used is at
// least 1 and at most input.size(). Empty input always needs more.
decoded decode_key(std::string_view input, bool timed_out,
                   std::span<const key_string> terminal_keys = {}, key_forms forms = {});

} // namespace dos
