// From the bytes a terminal sends for a keystroke to the code that the PC BIOS standard keyboard
// read returns for the same key on a US keyboard (keycode.h).
//
// decode_key is a pure function of the bytes received so far and of whether the short wait for
// more of them ran out, so it is tested, and can be fuzzed, without a terminal.
#pragma once

#include "keycode.h"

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

// What TERM tells of a terminal's keys: the forms the decoder must know, and whether the
// terminal is put into keypad-transmit mode (smkx) where its description has that mode.
struct terminal_family {
    key_forms forms;
    // rxvt in keypad-transmit mode sends the same for a keypad key with Ctrl as without it;
    // outside that mode every keypad key has a form of its own.
    bool keypad_transmit = true;
};

// TERM names the family: it is the family's name, or that name, a dash and more ("st-256color"
// is of the family "st").
bool of_family(std::string_view term, std::string_view family);

terminal_family family_of(std::string_view term);

// Decodes the keystroke at the front of input, the bytes received from the terminal and not yet
// decoded. timed_out tells that the wait for further bytes ran out, so an incomplete sequence is
// all there is: then the result for non-empty input is never need_more (a lone ESC is the Esc
// key). Sequences that terminal_keys lists are tried before the built-in ones. Answers to the
// terminal queries below, however late they come, are skipped. For code and skip, used is at
// least 1 and at most input.size(). Empty input always needs more.
decoded decode_key(std::string_view input, bool timed_out,
                   std::span<const key_string> terminal_keys = {}, key_forms forms = {});

// The answers a terminal gives to the queries that find out what it can do.
enum class answer_kind {
    none,       // input does not begin with an answer
    need_more,  // input is the beginning of an answer: wait for the rest
    primary,    // primary device attributes, ESC [ ? ... c
    secondary,  // secondary device attributes, ESC [ > type ; version ; ... c
    version,    // XTVERSION, ESC P > | name and version ESC \ (or BEL)
    key_flags,  // the kitty keyboard protocol's flags, ESC [ ? flags u
    mode,       // a DEC private mode's state (DECRQM), ESC [ ? mode ; state $ y
};

struct terminal_answer {
    answer_kind kind = answer_kind::none;
    std::size_t used = 0;     // the bytes of the answer, for the kinds that are answers
    unsigned long first = 0;  // primary: the conformance level; secondary: the terminal type;
                              // key_flags: the flags; mode: the mode
    unsigned long second = 0; // mode: its state (0 unknown mode, 1 set, 2 reset, 3 and 4 fixed)
    std::string text;         // version: the terminal's name and version
};

// The answer at the front of input. timed_out as for decode_key: a beginning that the wait
// ended is no answer.
terminal_answer read_answer(std::string_view input, bool timed_out);

} // namespace dos
