// What the terminal service knows of the terminals it may run on: each family in one row of one
// table (the TERM names it goes by, whether it is asked what it can do, the forms of its keys,
// how it names itself in its answers and which key reports it then gets), and the answers
// themselves. Pure: tested, and fuzzed, without a terminal.
#pragma once

#include "keydecode.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

// Whether a terminal may be sent the queries about its key reports: only one known to parse
// every control sequence is, since others may print what they do not know.
enum class asking {
    never,          // must not be sent anything that its description does not name
    always,         // parses every control sequence and answers the queries
    by_description, // where its description has the XT flag, or it runs in tmux (TMUX is set)
};

struct terminal_family {
    // TERM names the family: it is this name, or this name, a dash and more ("st-256color" is
    // of the family "st"). Empty for the row of every terminal that the table does not name.
    std::string_view name;
    asking asked = asking::by_description;
    key_forms forms;
    // Put into keypad-transmit mode (smkx) where its description has that mode. rxvt there
    // sends the same for a keypad key with Ctrl as without it; outside that mode every keypad
    // key has a form of its own.
    bool keypad_transmit = true;

    // How it names itself in its answers: the start of its XTVERSION answer, else the type
    // number of its secondary device attributes (0: none of its own).
    std::string_view version;
    unsigned long type = 0;
    // What it then gets, unless it answers the kitty protocol's flags query: modifyOtherKeys
    // level 2; Ctrl+H then comes as a sequence of its own (so BS is Ctrl+Backspace where
    // Backspace sends DEL); Alt as an ESC prefix is off by default where it does not tell.
    bool other_keys = false;
    bool ctrl_h_sequence = false;
    bool alt_prefix_off_by_default = false;
};

// The family of the terminal that TERM names; the table's row for the others where it names
// none of its families (an empty TERM among them).
const terminal_family& family_of(std::string_view term);

// The family that names itself so in its answers (version from XTVERSION, else type from the
// secondary device attributes where answered); null when none does.
const terminal_family* family_answering(std::string_view version, bool secondary,
                                        unsigned long type);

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

// The answer at the front of input. timed_out tells that the wait for further bytes ran out:
// then a beginning is no answer.
terminal_answer read_answer(std::string_view input, bool timed_out);

} // namespace dos
