// The end of a program by a signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT from outside, and on a
// POSIX host SIGXFSZ, which a file size limit sends): what it leaves half done is tidied first
// (a temporary output file removed, the terminal given back), then the signal ends it as it
// would have without the kit.
#pragma once

namespace dos {

// A cleanup to run when an ending signal arrives. It runs in the signal handler, so it may use
// only async-signal-safe calls, and it may run after it has already run (or after the work it
// tidies is done), so it must check for itself what is left to do.
using ending_cleanup = void (*)() noexcept;

// Adds cleanup to those run, latest first, when an ending signal arrives; the first call puts
// the handler in place. A signal the program was started to ignore goes on being ignored.
void at_ending_signal(ending_cleanup cleanup);

// Ends the program as the signal sig would, after the cleanups: with the signal's default
// action, even where it was ignored or blocked.
[[noreturn]] void end_by_signal(int sig);

// Holds the ending signals back while it lives, so that no cleanup runs half-way through a
// change of what it tidies; one that arrives meanwhile is delivered at the end. May be nested.
class ending_signals_held {
public:
    ending_signals_held();
    ~ending_signals_held();
    ending_signals_held(const ending_signals_held&) = delete;
    ending_signals_held& operator=(const ending_signals_held&) = delete;
};

} // namespace dos
