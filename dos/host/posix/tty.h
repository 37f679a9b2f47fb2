// The controlling terminal on POSIX hosts: the one object that the terminal, keyboard and
// console services on a terminal share (terminal.cpp opens it, keyboard.cpp reads its keys,
// console.cpp writes its screen).
//
// Here open_terminal opens the controlling terminal (/dev/tty) and its description (terminfo,
// after TERM), and switches it to reading single keystrokes: no echo, no line editing, no
// signals or flow control from control keys, which are keys like any other; and it puts the
// terminal into keypad-transmit mode (smkx) where its description has that mode and its family
// reads the keypad best in it (family_of in termfamily.h: not rxvt).
//
// Before the first key the terminal is asked for its most precise key reports, where it is
// known to have them; a program that reads no key asks nothing:
// - a terminal that TERM or its description shows to be xterm-compatible, and tmux, is first
//   asked what it is (secondary device attributes, XTVERSION, the kitty protocol's flags, the
//   state of the modes 1036 and 1039), the round ended by a primary device attributes query,
//   which every such terminal answers last; the first key waits a short time for the answers,
//   and answers that come later are taken as they arrive;
// - once the final answer is in: one that answers the kitty flags query gets the kitty
//   protocol's disambiguate flag; xterm and mlterm get modifyOtherKeys level 2, and Alt as an
//   ESC prefix (mode 1036, or 1039 where only that one is known) when the mode was off, or is
//   off by default where the terminal does not tell; tmux gets modifyOtherKeys level 2, which
//   it heeds where its option extended-keys is on;
// - a program about to end before the final answer has come waits for it a bounded time and
//   takes it, so that no answer is left for the program that reads the terminal next.
// The Linux console, vt100, vt52, dumb, and a TERM that is unknown or unset get no query and no
// mode but keypad-transmit where the description has it (the families: termfamily.h). From
// then on the terminal is given back its settings and every mode that was changed at the end of
// the program: when main returns, on exit, and when an ending signal (ending.h) ends it.
//
// A stop sent from outside (SIGTSTP; Ctrl+Z is a key here) is taken while the program waits for
// a key, as a full-screen program takes it: the terminal is given back its settings and modes
// (after the final answer, where one is still to come), the program stops, and once continued
// it takes the settings as they are now for the ones to give back, sets the terminal again and
// draws the screen again. A stop that comes while the program does other work waits for its
// next key, or for its end, when the terminal has been given back. A program started with
// SIGTSTP ignored goes on ignoring it.
#pragma once

#include "terminal.h"
#include "termfamily.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>
#include <vector>

namespace dos {

class tty {
public:
    // The terminal that open_terminal opened; null before it succeeded.
    static tty* opened() { return open_; }

    // Waits for one keystroke and returns its code, as read_key (keyboard.h) does.
    std::uint16_t read_key();

    // The screen: cleared with the sequence given, the cursor moved with the sequence to, text
    // written at the cursor. Each is written to the terminal and kept, as far as it still shows,
    // for drawing the screen again.
    void clear(std::string_view sequence);
    void move(std::string_view to);
    void put(std::string_view text);

    // The string capability name with up to two numeric parameters filled in and its padding
    // applied, ready to be written ("clear"; "cup" with row and column counted from 0); empty
    // when the description has no such capability, or when TERM names no terminal that is
    // described.
    std::string command(const char* name, int p1 = 0, int p2 = 0) const;

private:
    friend bool open_terminal();
    using clock_type = std::chrono::steady_clock;

    // What a terminal answered to the queries.
    struct answers {
        bool primary = false;
        bool secondary = false;
        unsigned long type = 0; // secondary: the terminal's type number
        std::string version;    // XTVERSION: its name and version
        bool key_flags = false; // the kitty protocol's flags query was answered
        long mode_1036 = -1, mode_1039 = -1; // DECRQM: the state, -1 when not answered
    };

    // Mode requests, and what undoes them, in the order that undoes them.
    struct requests {
        std::string on, off;
        void add(std::string_view set, std::string_view reset);
    };

    enum class arrival { bytes, none, gone };

    // A stretch of text on the screen, and the cursor movement before it (empty: it follows
    // what was there before).
    struct stretch {
        std::string to, text;
    };

    tty(int fd, const termios& found, bool described);

    void write(std::string_view text);
    std::string capability(const char* name) const;
    void request(const requests& r);
    requests key_report_requests();
    void ask();
    void take(const terminal_answer& a);
    bool take_answer(bool timed_out);
    void await_answers(clock_type::time_point deadline);
    void collect_answers(clock_type::time_point deadline);
    arrival receive(std::string& into, clock_type::time_point deadline, bool stoppable = false);
    void take_stops();
    void stop();
    void set();
    [[noreturn]] void lost();
    void give_back() noexcept;

    static void on_stop(int) noexcept;
    static void give_back_open() noexcept;
    static void at_exit();
    static void wait_for_final_answer();

    // The one open terminal, for the ending signals' handler and the end of the program.
    static tty* open_;
    // A stop came (SIGTSTP), which the wait for a key takes.
    static volatile std::sig_atomic_t stop_came_;

    const int fd_;
    termios found_;                // the settings to give back: as the terminal was when it was
                                   // opened, or when the program was continued after a stop
    const bool described_;         // its description was found
    volatile std::sig_atomic_t given_back_ = 1;
    std::string undo_;             // what gives the terminal back the modes that were changed
    std::string redo_;             // what sets them again, in the order they were set
    bool stoppable_ = false;       // SIGTSTP is taken: held, but while the program waits for a key
    sigset_t waiting_mask_;        // the signals held while it waits for a key
    std::string cleared_;          // how the screen was last cleared
    std::vector<stretch> shown_;   // the text on the screen since, in the order written
    key_forms forms_;              // how the terminal sends its keys
    bool may_ask_ = false;         // it is known to parse every control sequence
    std::string input_;            // received from it, not yet used: keys typed ahead, the
                                   // beginning of a sequence
    std::optional<std::vector<key_string>> keys_; // the key strings of its description, once read
    answers got_;                  // what it answered so far
    bool asked_ = false;           // the queries were sent
    clock_type::time_point asked_at_; // when
};

} // namespace dos
