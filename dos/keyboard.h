// The keyboard service: the PC BIOS standard keyboard read, on the terminal or console that
// open_terminal (terminal.h) opened.
#pragma once

#include <cstdint>

namespace dos {

// Waits for one keystroke, takes it without echo and returns the code that the BIOS standard
// read returns for that key on a US keyboard (keycode.h). Keystrokes that the standard read
// never returns, and input that is no keystroke at all, are passed over and the wait goes on.
// On a terminal (keydecode.h) that input is mouse or focus reports, the answers to the queries
// about the terminal's key reports, which the first read sends (late answers are taken as they
// come, and switch those reports on from the next key), and unknown sequences; keys typed while
// the first read waited for the answers come in order, and a lone ESC counts as the Esc key
// once no further byte has come for about 50 ms. On the Windows console (keyevent.h) every key arrives as its own event.
std::uint16_t read_key();

} // namespace dos
