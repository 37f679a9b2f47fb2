// The ending signals on a POSIX host: one handler for all of them runs the cleanups (cleanups.h)
// and lets the signal go on to what was in place before (the default action: the program ends).
#include "ending.h"

#include "cleanups.h"

#include <csignal>
#include <cstdlib>
#include <signal.h>

namespace dos {

namespace {

// The four that end a program from outside, and SIGXFSZ, which a file size limit sends at the
// write that goes beyond it.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXFSZ};
constexpr int n_ending = sizeof ending_signals / sizeof ending_signals[0];

// What each signal did before the handler was put in place.
struct sigaction found[n_ending];

extern "C" void on_ending_signal(int sig)
{
    run_cleanups();
    // Back to what was there before; the signal, blocked while the handler runs, is raised
    // again and delivered to it when the handler returns.
    for (int i = 0; i < n_ending; ++i)
        if (ending_signals[i] == sig)
            sigaction(sig, &found[i], nullptr);
    raise(sig);
}

sigset_t ending_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : ending_signals)
        sigaddset(&set, sig);
    return set;
}

int held_depth = 0;
sigset_t mask_before_hold;

} // namespace

// With the ending signals held.
bool put_ending_handler_in_place()
{
    struct sigaction sa{};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : ending_signals)
        sigaddset(&sa.sa_mask, sig);
    for (int i = 0; i < n_ending; ++i) {
        // A signal that the program was started to ignore goes on being ignored (one that
        // arrives meanwhile is held, and then dropped).
        if (sigaction(ending_signals[i], &sa, &found[i]) == 0 && found[i].sa_handler == SIG_IGN)
            sigaction(ending_signals[i], &found[i], nullptr);
    }
    return true;
}

void end_by_signal(int sig)
{
    {
        ending_signals_held hold;
        run_cleanups();
    }
    std::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    std::_Exit(128 + sig);
}

ending_signals_held::ending_signals_held()
{
    if (held_depth++ == 0) {
        const sigset_t set = ending_set();
        sigprocmask(SIG_BLOCK, &set, &mask_before_hold);
    }
}

ending_signals_held::~ending_signals_held()
{
    if (--held_depth == 0)
        sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

} // namespace dos
