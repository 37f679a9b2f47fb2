// The keyboard service: the PC BIOS standard keyboard read, on the controlling terminal.
#pragma once

#include <cstdint>

namespace dos {

// Waits for one keystroke on the terminal that open_terminal (terminal.h) opened, takes it
// without echo and returns the code that the BIOS standard read returns for that key on a US
// keyboard (keydecode.h). Keystrokes that the standard read never returns, and input that is no
// keystroke at all (mouse or focus reports, late answers to the queries of open_terminal,
// unknown sequences), are passed over and the wait goes on. Keys typed while open_terminal
// waited for the answers come first. A lone ESC counts as the Esc key once no further byte has come for about 50 ms.
std::uint16_t read_key();

} // namespace dos
