// The user's terminal, or console, on which the keyboard and console services work: opened
// once, put into the mode that reads single keystrokes, and always given back as it was found.
#pragma once

namespace dos {

// Opens the terminal (POSIX: the controlling terminal and its description, host/posix/tty.h;
// Windows: the console's input and output, host/windows/console_io.h) and switches it to reading
// single keystrokes: no echo, no line editing, control keys (Ctrl+C among them) read as keys
// like any other. From then on its modes are given back at the end of the program: when main
// returns, on exit, and when it is ended from outside (POSIX: the ending signals of host/ending.h;
// Windows: Ctrl+Break, the window closed, logoff, shutdown). False when there is no terminal or
// console to open.
bool open_terminal();

} // namespace dos
