// The controlling terminal, on which the keyboard and console services work: opened once, put
// into the mode that reads single keystrokes, and always given back as it was found.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// Opens the controlling terminal (/dev/tty) and its description (terminfo, after TERM), and
// switches it to reading single keystrokes: no echo, no line editing, no signals or flow control
// from control keys, which are keys like any other. Asks the terminal for unambiguous key
// reports (the kitty keyboard protocol's disambiguate flag; terminals without it ignore the
// request). From then on the terminal is given back its settings and its key report mode at the
// end of the program: when main returns, on exit, and when SIGTERM, SIGHUP, SIGINT or SIGQUIT
// ends it. False when there is no terminal to open.
bool open_terminal();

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
