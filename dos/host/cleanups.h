// The cleanups that at_ending_signal (ending.h) adds, kept once for every host: the host's
// ending.cpp runs them from its handler and puts that handler in place.
#pragma once

namespace dos {

// The host's: puts its handler of the ends from outside in place; true when it is. Called once
// by the first at_ending_signal (again after a failure), with the ending signals held.
bool put_ending_handler_in_place();

// Runs the cleanups, latest first; async-signal-safe. With forget, they never run again (the
// program is on its way out).
void run_cleanups(bool forget = false) noexcept;

} // namespace dos
