#include "console_io.h"

#include "ending.h"

#include <csignal>
#include <cstdlib>
#include <string>

namespace dos {

namespace {

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
DWORD found_input_mode = 0, found_output_mode = 0;
bool sequences = false;
volatile LONG given_back = 1;

// The input modes switched off: line editing, echo, Ctrl+C as a break, and the window, mouse
// and virtual-terminal input that would come instead of key events.
constexpr DWORD input_modes_off = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                  ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT |
                                  ENABLE_VIRTUAL_TERMINAL_INPUT;

// Also runs on the thread of the console control handler (ending.h); only once.
void give_back() noexcept
{
    if (InterlockedExchange(&given_back, 1) != 0)
        return;
    SetConsoleMode(input, found_input_mode);
    SetConsoleMode(output, found_output_mode);
}

extern "C" void at_exit()
{
    give_back();
}

HANDLE open_console(const wchar_t* name)
{
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

void close_console(HANDLE h)
{
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
}

} // namespace

bool open_terminal()
{
    if (input != INVALID_HANDLE_VALUE)
        return true;
    const HANDLE in = open_console(L"CONIN$");
    const HANDLE out = open_console(L"CONOUT$");
    DWORD in_mode = 0, out_mode = 0;
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(in, &in_mode) || !GetConsoleMode(out, &out_mode)) {
        close_console(in);
        close_console(out);
        return false;
    }
    input = in;
    output = out;
    found_input_mode = in_mode;
    found_output_mode = out_mode;
    // Ctrl+Break, the window closed, logoff, shutdown (ending.h); Ctrl+C comes as a key with
    // processed input off.
    at_ending_signal(give_back);
    std::atexit(at_exit);

    given_back = 0;
    SetConsoleMode(input, in_mode & ~input_modes_off);
    // The console API positions and clears on every console; virtual-terminal sequences serve
    // where it cannot tell the screen buffer and its window. Where both work the API comes
    // first: wine's console, for one, interprets the sequences but
    // also keeps them as text in its buffer, and shows that text again later.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output, &info))
        sequences = SetConsoleMode(output, out_mode | ENABLE_PROCESSED_OUTPUT |
                                               ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    return true;
}

HANDLE console_input()
{
    return input;
}

HANDLE console_output()
{
    return output;
}

bool console_takes_sequences()
{
    return sequences;
}

void console_write(std::string_view text)
{
    if (output == INVALID_HANDLE_VALUE || text.empty())
        return;
    // Bytes that are no UTF-8 become U+FFFD rather than stopping the prompt.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    if (n <= 0)
        return;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    const wchar_t* p = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(output, p, left, &written, nullptr) || written == 0)
            return;
        p += written;
        left -= written;
    }
}

void console_lost()
{
    give_back();
    // End as when the window is closed (end_by_signal gives SIGINT the status of a program
    // ended by the console, STATUS_CONTROL_C_EXIT), with what else is half done (an output
    // file) tidied too.
    end_by_signal(SIGINT);
}

} // namespace dos
