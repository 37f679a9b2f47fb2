// The controlling terminal on POSIX hosts: what the keyboard and console services on a terminal
// need of it beside open_terminal (terminal.h).
//
// Here open_terminal opens the controlling terminal (/dev/tty) and its description (terminfo,
// after TERM), and switches it to reading single keystrokes: no echo, no line editing, no
// signals or flow control from control keys, which are keys like any other; and it puts the
// terminal into keypad-transmit mode (smkx) where its description has that mode and its family
// reads the keypad best in it (family_of in termfamily.h: not rxvt).
//
// Before the first key (terminal_ask) the terminal is asked for its most precise key reports,
// where it is known to have them; a program that reads no key asks nothing:
// - a terminal that TERM or its description shows to be xterm-compatible, and tmux, is first
//   asked what it is (secondary device attributes, XTVERSION, the kitty protocol's flags, the
//   state of the modes 1036 and 1039), the round ended by a primary device attributes query,
//   which every such terminal answers last; the first key waits a short time for the answers,
//   and answers that come later are taken as they arrive;
// - once the final answer is in: one that answers the kitty flags query gets the kitty
//   protocol's disambiguate flag; xterm and mlterm get modifyOtherKeys level 2, and Alt as an
//   ESC prefix (mode 1036, or 1039 where only that one is known) when the mode was off, or is
//   off by default where the terminal does not tell; tmux gets modifyOtherKeys level 2, which
//   it heeds where its option extended-keys is on;
// - a program about to end before the final answer has come waits for it a bounded time and
//   takes it, so that no answer is left for the program that reads the terminal next.
// The Linux console, vt100, vt52, dumb, and a TERM that is unknown or unset get no query and no
// mode but keypad-transmit where the description has it. From then on the terminal is given
// back its settings and every mode that was changed at the end of the program: when main
// returns, on exit, and when an ending signal (ending.h) ends it.
#pragma once

#include "terminal.h"
#include "termfamily.h"

#include <string>
#include <string_view>

namespace dos {

// What the decoder must know of how the open terminal now sends its keys.
key_forms terminal_key_forms();

// Sends the queries for the precise key reports, once, where the terminal may be asked, and
// waits a short time for the answers; the keyboard calls it before it reads the first key.
void terminal_ask();

// What came from the terminal and is not used yet: keys typed ahead, the beginning of a
// sequence.
std::string& terminal_input();

// Appends what the terminal sends next to terminal_input(), waiting at most timeout_ms (-1: as
// long as it takes); false when nothing came in that time. When the terminal has gone away, the
// program ends (terminal_lost).
bool terminal_receive(int timeout_ms);

// Takes an answer to the queries from the front of terminal_input(), however late it comes:
// false when the input does not begin with one, or only may (timed_out false: more may come).
// The round's final answer switches the precise key reports on, for the keys after it.
bool terminal_take_answer(bool timed_out);

// The open terminal's file descriptor; -1 before open_terminal succeeded.
int terminal_fd();

// Writes all of text to the terminal.
void terminal_write(std::string_view text);

// The string capability name of the terminal's description as it stands ("kf1", "kcuu1"...);
// empty when the description has none, or when TERM names no terminal that is described.
std::string terminal_capability(const char* name);

// The string capability name with up to two numeric parameters filled in and its padding
// applied, ready to be written ("clear"; "cup" with row and column counted from 0); empty
// when there is no such capability.
std::string terminal_command(const char* name, int p1 = 0, int p2 = 0);

// The terminal has gone away (end of input, or a read error), so no key can come any more: the
// program ends as on a hangup, the terminal given back as far as it still can be.
[[noreturn]] void terminal_lost();

} // namespace dos
