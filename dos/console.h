// The text console service: the screen of the terminal or console that open_terminal
// (terminal.h) opened, written directly, never through standard output.
#pragma once

#include <string_view>

namespace dos {

// Blanks the whole screen and puts the cursor at its top-left corner.
void console_clear();

// Puts the cursor at column and row, both counted from 1.
void console_goto(int column, int row);

// Writes text at the cursor, which stays behind its last character.
void console_put(std::string_view text);

// Writes the printf-style formatted text at the cursor, as console_put does. Returns the number
// of characters written.
int console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Puts the cursor at the start of the line below, writing nothing.
void console_newline();

} // namespace dos
