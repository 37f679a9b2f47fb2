#include "keyboard.h"

#include "console_io.h"
#include "keyevent.h"

namespace dos {

namespace {

// A key held down until it repeats comes as one event with a repeat count: one keystroke per
// count, as the BIOS keyboard buffer holds them.
std::uint16_t repeated_code = 0;
unsigned repeats_left = 0;

} // namespace

std::uint16_t read_key()
{
    if (repeats_left > 0) {
        --repeats_left;
        return repeated_code;
    }
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        // The read waits for at least one event; none at all means the console is gone.
        if (!ReadConsoleInputW(console_input(), &record, 1, &got) || got == 0)
            console_lost();
        if (record.EventType != KEY_EVENT)
            continue;
        const KEY_EVENT_RECORD& e = record.Event.KeyEvent;
        const std::uint16_t code = console_key_code({e.bKeyDown != FALSE, e.wVirtualKeyCode,
                                                     e.wVirtualScanCode,
                                                     static_cast<char16_t>(e.uChar.UnicodeChar),
                                                     static_cast<std::uint32_t>(e.dwControlKeyState)});
        if (code == 0)
            continue;
        if (e.bKeyDown && e.wRepeatCount > 1) {
            repeated_code = code;
            repeats_left = e.wRepeatCount - 1u;
        }
        return code;
    }
}

} // namespace dos
