#include "tty.h"

#include "ending.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <termios.h>
#include <utility>
#include <unistd.h>

// The terminfo layer defines a macro for every capability name; it comes last, and nothing
// below is named like a capability.
#include <term.h>

namespace dos {

namespace {

int tty = -1;
bool described = false;          // the terminal description was found
termios found_settings;          // as the terminal was when it was opened
volatile std::sig_atomic_t given_back = 1;
std::string undo;                // what gives the terminal back the modes that were changed
key_forms forms;                 // how the terminal sends its keys
std::string input;               // received from the terminal, not yet used
bool may_ask = false;            // the terminal is known to parse every control sequence

// What to ask a terminal that may give more precise key reports, and its answers: secondary
// device attributes, XTVERSION, the kitty protocol's flags, the state of modes 1036 and 1039,
// and last primary device attributes, which every such terminal answers, so that once its
// answer is in, no other is still to come.
constexpr char queries[] = "\x1b[>c\x1b[>0q\x1b[?u\x1b[?1036$p\x1b[?1039$p\x1b[c";

// How long the first key waits for the answers: short enough not to be noticed when none
// comes. Answers that come later still count, as soon as they arrive.
constexpr std::chrono::milliseconds answer_wait{200};
// How long after the queries the program, about to end, still waits for the final answer, so
// that no answer is left for the next program to read: enough for a network connection with a
// round trip of 300 ms and a terminal that is slow to answer.
constexpr std::chrono::milliseconds answer_bound{1000};

// The kitty protocol's disambiguate flag, pushed and popped again.
constexpr std::string_view kitty_on = "\x1b[>1u", kitty_off = "\x1b[<u";
// modifyOtherKeys level 2, and back to the terminal's own default.
constexpr std::string_view other_keys_on = "\x1b[>4;2m", other_keys_off = "\x1b[>4m";

void write_all(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Only async-signal-safe calls: this also runs in the handler of an ending signal.
void give_back() noexcept
{
    if (given_back || tty < 0)
        return;
    given_back = 1;
    write_all(tty, undo.data(), undo.size());
    tcsetattr(tty, TCSANOW, &found_settings);
}

extern "C" void at_exit()
{
    give_back();
}

std::string collected; // what tputs hands out, one character at a time

extern "C" int collect(int c)
{
    collected += static_cast<char>(c);
    return c;
}

// What a terminal answered to the queries.
struct answers {
    bool primary = false;
    bool secondary = false;
    unsigned long type = 0; // secondary: the terminal's type number
    std::string version;    // XTVERSION: its name and version
    bool key_flags = false; // the kitty protocol's flags query was answered
    long mode_1036 = -1, mode_1039 = -1; // DECRQM: the state, -1 when not answered
};

using clock_type = std::chrono::steady_clock;

answers got;                     // what the terminal answered so far
bool asked = false;              // the queries were sent
clock_type::time_point asked_at; // when

void take(const terminal_answer& a)
{
    switch (a.kind) {
    case answer_kind::primary:
        got.primary = true;
        break;
    case answer_kind::secondary:
        got.secondary = true;
        got.type = a.first;
        break;
    case answer_kind::version:
        got.version = a.text;
        break;
    case answer_kind::key_flags:
        got.key_flags = true;
        break;
    case answer_kind::mode:
        if (a.first == 1036)
            got.mode_1036 = static_cast<long>(a.second);
        else if (a.first == 1039)
            got.mode_1039 = static_cast<long>(a.second);
        break;
    case answer_kind::none:
    case answer_kind::need_more:
        break;
    }
}

// Reads from the terminal until the final answer (primary device attributes) is in or the
// deadline has passed, beginning with what is already in input. Answers are taken; whatever
// else comes is kept in input, in order: keys typed ahead.
void collect_answers(clock_type::time_point deadline)
{
    std::string in = std::exchange(input, {});
    bool timed_out = false;
    while (!got.primary) {
        while (!in.empty() && !got.primary) {
            const terminal_answer a = read_answer(in, timed_out);
            if (a.kind == answer_kind::need_more)
                break;
            if (a.kind == answer_kind::none) {
                input += in[0];
                in.erase(0, 1);
                continue;
            }
            take(a);
            in.erase(0, a.used);
        }
        if (got.primary || timed_out)
            break;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - clock_type::now()).count();
        pollfd p{tty, POLLIN, 0};
        const int ready = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        char chunk[256];
        const ssize_t n = ready > 0 ? ::read(tty, chunk, sizeof chunk) : 0;
        if (n > 0)
            in.append(chunk, static_cast<std::size_t>(n));
        else if (!(n < 0 && (errno == EINTR || errno == EAGAIN)))
            timed_out = true; // the wait is over, or the terminal gone: the keyboard sees to that
    }
    input += in;
}

// Mode requests, and what undoes them, in the order that undoes them.
struct requests {
    std::string on, off;

    void add(std::string_view set, std::string_view reset)
    {
        on += set;
        off.insert(0, reset);
    }
};

// Only a terminal known to parse every control sequence is asked anything: a family known to
// answer the queries, or one whose description has the XT flag, or tmux, whatever TERM it
// gives (its TMUX variable tells).
bool may_be_asked(std::string_view term, const terminal_family& family)
{
    if (term.empty() || family.asked == asking::never)
        return false;
    const char* in_tmux = std::getenv("TMUX");
    return family.asked == asking::always || (described && tigetflag(const_cast<char*>("XT")) > 0) ||
           (in_tmux && *in_tmux);
}

// The requests for precise key reports that the answers show the terminal to understand.
requests key_report_requests()
{
    requests r;
    const terminal_family* family = family_answering(got.version, got.secondary, got.type);
    if (got.key_flags) {
        r.add(kitty_on, kitty_off);
    } else if (family && family->other_keys) {
        r.add(other_keys_on, other_keys_off);
        // Ctrl+H now comes as a sequence of its own, so BS is what Ctrl+Backspace sends where
        // Backspace sends DEL.
        if (family->ctrl_h_sequence)
            forms.bs_is_ctrl_backspace = found_settings.c_cc[VERASE] == 0x7f ||
                                         terminal_capability("kbs") == "\x7f";
    }
    // Alt as an ESC prefix: mode 1036, or 1039 where the terminal knows only that one; set where
    // it is off, or where the terminal does not tell and is known to have it off by default.
    long meta = got.mode_1036;
    std::string mode = "1036";
    if (meta == 0 && got.mode_1039 >= 0) {
        meta = got.mode_1039;
        mode = "1039";
    }
    if (meta == 2 || (meta < 0 && family && family->alt_prefix_off_by_default))
        r.add("\x1b[?" + mode + "h", "\x1b[?" + mode + "l");
    return r;
}

// Keeps what undoes the requests in undo, which gives them back, and writes them.
void request(const requests& r)
{
    // The signal handler reads undo: it changes only while they are held off.
    {
        ending_signals_held hold;
        undo.insert(0, r.off);
    }
    terminal_write(r.on);
}

// The final answer is in: the precise key reports that the answers show the terminal to have.
void answered()
{
    request(key_report_requests());
}

// About to end: the final answer of the queries, when it has not come yet, is waited for (up to
// answer_bound after the queries) and taken, so that it does not reach the program that reads
// the terminal next.
extern "C" void wait_for_final_answer()
{
    if (asked && !got.primary && tty >= 0 && !given_back)
        collect_answers(asked_at + answer_bound);
}

} // namespace

bool open_terminal()
{
    if (tty >= 0)
        return true;
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios settings;
    if (tcgetattr(fd, &settings) != 0) {
        ::close(fd);
        return false;
    }
    tty = fd;
    found_settings = settings;
    int status = 0;
    described = setupterm(nullptr, fd, &status) == 0;
    at_ending_signal(give_back);
    std::atexit(at_exit);
    // Run before at_exit, as the handlers registered later are.
    std::atexit(wait_for_final_answer);

    settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    given_back = 0;
    tcsetattr(fd, TCSANOW, &settings);
    const char* term_variable = std::getenv("TERM");
    const std::string_view term = term_variable ? term_variable : "";
    const terminal_family& family = family_of(term);
    forms = family.forms;
    may_ask = may_be_asked(term, family);
    requests r;
    const std::string smkx = terminal_capability("smkx");
    if (family.keypad_transmit && !smkx.empty())
        r.add(smkx, terminal_capability("rmkx"));
    request(r);
    return true;
}

void terminal_ask()
{
    if (!may_ask || asked || tty < 0)
        return;
    terminal_write(queries);
    asked = true;
    asked_at = clock_type::now();
    collect_answers(asked_at + answer_wait);
    if (got.primary)
        answered();
}

bool terminal_take_answer(bool timed_out)
{
    const terminal_answer a = read_answer(input, timed_out);
    if (a.kind == answer_kind::none || a.kind == answer_kind::need_more)
        return false;
    const bool final_answer = a.kind == answer_kind::primary && !got.primary;
    take(a);
    input.erase(0, a.used);
    if (final_answer && asked)
        answered();
    return true;
}

std::string& terminal_input()
{
    return input;
}

bool terminal_receive(int timeout_ms)
{
    pollfd p{tty, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&p, 1, timeout_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return false;
        if (ready > 0) {
            char chunk[256];
            const ssize_t n = ::read(tty, chunk, sizeof chunk);
            if (n > 0) {
                input.append(chunk, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
        }
        terminal_lost();
    }
}

key_forms terminal_key_forms()
{
    return forms;
}

int terminal_fd()
{
    return tty;
}

void terminal_write(std::string_view text)
{
    if (tty >= 0)
        write_all(tty, text.data(), text.size());
}

std::string terminal_capability(const char* name)
{
    if (!described)
        return {};
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1))
        return {};
    return s;
}

std::string terminal_command(const char* name, int p1, int p2)
{
    const std::string s = terminal_capability(name);
    if (s.empty())
        return {};
    const char* filled = tiparm(s.c_str(), p1, p2);
    if (filled == nullptr)
        return {};
    collected.clear();
    tputs(filled, 1, collect);
    return collected;
}

void terminal_lost()
{
    give_back();
    // End as a hangup does, even where SIGHUP was ignored or blocked, with what else is half
    // done (an output file) tidied as well.
    end_by_signal(SIGHUP);
}

} // namespace dos
