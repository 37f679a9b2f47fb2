// The controlling terminal on POSIX hosts: what the keyboard and console services on a terminal
// need of it beside open_terminal (terminal.h).
//
// Here open_terminal opens the controlling terminal (/dev/tty) and its description (terminfo,
// after TERM), and switches it to reading single keystrokes: no echo, no line editing, no
// signals or flow control from control keys, which are keys like any other. Then it asks the
// terminal for its most precise key reports, where it is known to have them:
// - a terminal that TERM or its description shows to be xterm-compatible is first asked what it
//   is (secondary device attributes, XTVERSION, the kitty protocol's flags, the state of the
//   modes 1036 and 1039), each query answered or not within a short wait, which the primary
//   device attributes query at the end cuts short;
// - one that answers the kitty flags query gets the kitty protocol's disambiguate flag;
// - xterm and mlterm get modifyOtherKeys level 2, and Alt as an ESC prefix (mode 1036, or 1039
//   where only that one is known) when the mode was off, or is off by default where the terminal
//   does not tell;
// - every terminal whose description has it is put into keypad-transmit mode (smkx).
// The Linux console, vt100, vt52, dumb, and a TERM that is unknown or unset get no query and no
// mode but keypad-transmit where the description has it. From then on the terminal is given
// back its settings and every mode that was changed at the end of the program: when main
// returns, on exit, and when an ending signal (ending.h) ends it.
#pragma once

#include "terminal.h"
#include "keydecode.h"

#include <string>
#include <string_view>

namespace dos {

// What the decoder must know of how the open terminal now sends its keys.
key_forms terminal_key_forms();

// What the terminal sent while open_terminal waited for its answers that was no answer: keys
// typed ahead, in order. Handed out once.
std::string terminal_typed_ahead();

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
