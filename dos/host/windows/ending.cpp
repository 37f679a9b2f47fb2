// The ends of a program from outside on Windows: Ctrl+C, Ctrl+Break, the console window closed,
// the user logging off or the system shutting down. The console control handler, which Windows
// runs on a thread of its own, runs the cleanups (cleanups.h) and ends the program.
#include "ending.h"

#include "cleanups.h"

#include <csignal>
#include <cstdlib>
#include <windows.h>

namespace dos {

namespace {

// Held by ending_signals_held (the thread that holds it may enter it again) and by the handler
// while it runs the cleanups: the handler waits for a hold to end.
CRITICAL_SECTION hold_lock;

// Every event ends the program: the cleanups run first, and then never again (the program is
// on its way out). It ends here, with the status Windows' own default handler gives
// (STATUS_CONTROL_C_EXIT), rather than by returning FALSE: wine's default handler ends the
// program with status 0, which a build would take for success.
BOOL WINAPI on_console_event(DWORD)
{
    EnterCriticalSection(&hold_lock);
    run_cleanups(true);
    LeaveCriticalSection(&hold_lock);
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

struct lock_made {
    lock_made() { InitializeCriticalSection(&hold_lock); }
} make_lock;

} // namespace

// A program started with Ctrl+C ignored (a child of a console program that ignores it) goes on
// ignoring it: SetConsoleCtrlHandler(nullptr, TRUE) stays in force for Ctrl+C, and the handler
// sees only the others.
bool put_ending_handler_in_place()
{
    return SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

void end_by_signal(int sig)
{
    {
        ending_signals_held hold;
        run_cleanups(true);
    }
    // As the C run-time ends a program on an unhandled Ctrl+C, and with 128 + sig otherwise.
    ExitProcess(sig == SIGINT ? STATUS_CONTROL_C_EXIT : 128u + static_cast<unsigned>(sig));
}

ending_signals_held::ending_signals_held()
{
    EnterCriticalSection(&hold_lock);
}

ending_signals_held::~ending_signals_held()
{
    LeaveCriticalSection(&hold_lock);
}

} // namespace dos
