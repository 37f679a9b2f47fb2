// The keyboard service: the PC BIOS standard keyboard read, on the terminal or console that
// open_terminal (terminal.h) opened.
#pragma once

#include <cstdint>

namespace dos {

// Waits for one keystroke, takes it without echo and returns the code that the BIOS standard
// read returns for that key on a US keyboard (keycode.h). Keystrokes that the standard read
// never returns, and input that is no keystroke at all, are passed over and the wait goes on.
// On a terminal (keydecode.h) that input is mouse or focus reports, late answers to the
// queries of open_terminal and unknown sequences; keys typed while open_terminal waited for the
// answers come first, and a lone ESC counts as the Esc key once no further byte has come for
// about 50 ms. On the Windows console (keyevent.h) every key arrives as its own event.
std::uint16_t read_key();

} // namespace dos
