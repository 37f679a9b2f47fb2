// The Windows console, on which the Windows keyboard and console services work: what they need
// of it beside open_terminal (terminal.h).
//
// Here open_terminal opens the console's own input and output (CONIN$ and CONOUT$, so that
// redirected standard handles do not matter), switches input off line editing, echo and
// processed input (Ctrl+C then arrives as a key); output goes through the console API, or
// through virtual-terminal sequences where the console has them and the API cannot tell the
// screen buffer and its window. The modes found are given back at the end of the program: when
// main returns, on exit, and from the console control handler (ending.h) when Ctrl+Break,
// closing the window, logoff or shutdown end it.
#pragma once

#include "terminal.h"

#include <string_view>

#include <windows.h>

namespace dos {

// The console's input and output; INVALID_HANDLE_VALUE before open_terminal succeeded.
HANDLE console_input();
HANDLE console_output();

// The output is placed with virtual-terminal sequences (else with the console API).
bool console_takes_sequences();

// Writes all of text, UTF-8, to the console.
void console_write(std::string_view text);

// The console has gone away (a read failed), so no key can come any more: the program ends as
// when the window is closed (end_by_signal), the modes given back as far as they still can be.
[[noreturn]] void console_lost();

} // namespace dos
