#include "tty.h"

#include "ending.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <utility>
#include <unistd.h>

// The terminfo layer defines a macro for every capability name; it comes last, and nothing
// below is named like a capability.
#include <term.h>

namespace dos {

namespace {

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

// The settings that read single keystrokes, from those found: no echo, no line editing, no
// signals or flow control from control keys.
termios key_settings(termios t)
{
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

// The set that holds SIGTSTP alone.
sigset_t stop_signal()
{
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    return only;
}

std::string collected; // what tputs hands out, one character at a time

extern "C" int collect(int c)
{
    collected += static_cast<char>(c);
    return c;
}

// Only a terminal known to parse every control sequence is asked anything: a family known to
// answer the queries, or one whose description has the XT flag, or tmux, whatever TERM it
// gives (its TMUX variable tells).
bool may_be_asked(std::string_view term, const terminal_family& family, bool described)
{
    if (term.empty() || family.asked == asking::never)
        return false;
    const char* in_tmux = std::getenv("TMUX");
    const bool xt_flag = described && tigetflag(const_cast<char*>("XT")) > 0;
    return family.asked == asking::always || xt_flag || (in_tmux && *in_tmux);
}

} // namespace

tty* tty::open_ = nullptr;
volatile std::sig_atomic_t tty::stop_came_ = 0;

bool open_terminal()
{
    if (tty::open_)
        return true;
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios found;
    if (tcgetattr(fd, &found) != 0) {
        ::close(fd);
        return false;
    }
    int status = 0;
    const bool described = setupterm(nullptr, fd, &status) == 0;
    tty* t = new tty(fd, found, described);
    tty::open_ = t;
    at_ending_signal(tty::give_back_open);
    std::atexit(tty::at_exit);
    // Run before the terminal is given back, as the handlers registered later are.
    std::atexit(tty::wait_for_final_answer);
    t->take_stops();

    t->set();
    const char* term_variable = std::getenv("TERM");
    const std::string_view term = term_variable ? term_variable : "";
    const terminal_family& family = family_of(term);
    t->forms_ = family.forms;
    t->may_ask_ = may_be_asked(term, family, described);
    tty::requests r;
    const std::string smkx = t->capability("smkx");
    if (family.keypad_transmit && !smkx.empty())
        r.add(smkx, t->capability("rmkx"));
    t->request(r);
    return true;
}

tty::tty(int fd, const termios& found, bool described)
    : fd_(fd), found_(found), described_(described)
{
}

void tty::requests::add(std::string_view set, std::string_view reset)
{
    on += set;
    off.insert(0, reset);
}

void tty::write(std::string_view text)
{
    write_all(fd_, text.data(), text.size());
}

void tty::clear(std::string_view sequence)
{
    write(sequence);
    cleared_ = sequence;
    shown_.clear();
}

void tty::move(std::string_view to)
{
    write(to);
    // Text that later text from the same place has written over, a character for each byte
    // (printable ASCII) and at least as long, shows no more: it is not drawn again.
    const auto one_cell_each = [](const std::string& text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    };
    if (!shown_.empty() && !shown_.back().to.empty() && one_cell_each(shown_.back().text)) {
        stretch last = std::move(shown_.back());
        shown_.pop_back();
        std::erase_if(shown_, [&](const stretch& s) {
            return s.to == last.to && s.text.size() <= last.text.size() && one_cell_each(s.text);
        });
        shown_.push_back(std::move(last));
    }
    shown_.push_back({std::string(to), {}});
}

void tty::put(std::string_view text)
{
    write(text);
    if (shown_.empty())
        shown_.emplace_back();
    shown_.back().text += text;
}

std::string tty::capability(const char* name) const
{
    if (!described_)
        return {};
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1))
        return {};
    return s;
}

std::string tty::command(const char* name, int p1, int p2) const
{
    const std::string s = capability(name);
    if (s.empty())
        return {};
    const char* filled = tiparm(s.c_str(), p1, p2);
    if (filled == nullptr)
        return {};
    collected.clear();
    tputs(filled, 1, collect);
    return collected;
}

// Keeps what undoes the requests in undo_, which gives them back, and writes them.
void tty::request(const requests& r)
{
    // The signal handler reads undo_: it changes only while they are held off.
    {
        ending_signals_held hold;
        undo_.insert(0, r.off);
    }
    redo_ += r.on;
    write(r.on);
}

// The requests for precise key reports that the answers show the terminal to understand.
tty::requests tty::key_report_requests()
{
    requests r;
    const terminal_family* family = family_answering(got_.version, got_.secondary, got_.type);
    if (got_.key_flags) {
        r.add(kitty_on, kitty_off);
    } else if (family && family->other_keys) {
        r.add(other_keys_on, other_keys_off);
        // Ctrl+H now comes as a sequence of its own, so BS is what Ctrl+Backspace sends where
        // Backspace sends DEL.
        if (family->ctrl_h_sequence)
            forms_.bs_is_ctrl_backspace =
                found_.c_cc[VERASE] == 0x7f || capability("kbs") == "\x7f";
    }
    // Alt as an ESC prefix: mode 1036, or 1039 where the terminal knows only that one; set where
    // it is off, or where the terminal does not tell and is known to have it off by default.
    long meta = got_.mode_1036;
    std::string mode = "1036";
    if (meta == 0 && got_.mode_1039 >= 0) {
        meta = got_.mode_1039;
        mode = "1039";
    }
    if (meta == 2 || (meta < 0 && family && family->alt_prefix_off_by_default))
        r.add("\x1b[?" + mode + "h", "\x1b[?" + mode + "l");
    return r;
}

// Sends the queries for the precise key reports, once, where the terminal may be asked, and
// waits a short time for the answers; before the first key.
void tty::ask()
{
    if (!may_ask_ || asked_)
        return;
    write(queries);
    asked_ = true;
    asked_at_ = clock_type::now();
    await_answers(asked_at_ + answer_wait);
}

// Takes the answers that come until the final one, or until deadline; the final answer in,
// the precise key reports are requested.
void tty::await_answers(clock_type::time_point deadline)
{
    collect_answers(deadline);
    if (got_.primary)
        request(key_report_requests());
}

void tty::take(const terminal_answer& a)
{
    switch (a.kind) {
    case answer_kind::primary:
        got_.primary = true;
        break;
    case answer_kind::secondary:
        got_.secondary = true;
        got_.type = a.first;
        break;
    case answer_kind::version:
        got_.version = a.text;
        break;
    case answer_kind::key_flags:
        got_.key_flags = true;
        break;
    case answer_kind::mode:
        if (a.first == 1036)
            got_.mode_1036 = static_cast<long>(a.second);
        else if (a.first == 1039)
            got_.mode_1039 = static_cast<long>(a.second);
        break;
    case answer_kind::none:
    case answer_kind::need_more:
        break;
    }
}

// Takes an answer to the queries from the front of input_, however late it comes: false when
// the input does not begin with one, or only may (timed_out false: more may come).
bool tty::take_answer(bool timed_out)
{
    const terminal_answer a = read_answer(input_, timed_out);
    if (a.kind == answer_kind::none || a.kind == answer_kind::need_more)
        return false;
    const bool final_answer = a.kind == answer_kind::primary && !got_.primary;
    input_.erase(0, a.used);
    take(a);
    // The final answer is in: the precise key reports that the answers show the terminal to
    // have, for the keys after it.
    if (final_answer && asked_)
        request(key_report_requests());
    return true;
}

// Reads from the terminal until the final answer (primary device attributes) is in or the
// deadline has passed, beginning with what is already in input_. Answers are taken; whatever
// else comes is kept in input_, in order: keys typed ahead.
void tty::collect_answers(clock_type::time_point deadline)
{
    std::string in = std::exchange(input_, {});
    bool timed_out = false;
    while (!got_.primary) {
        while (!in.empty() && !got_.primary) {
            const terminal_answer a = read_answer(in, timed_out);
            if (a.kind == answer_kind::need_more)
                break;
            if (a.kind == answer_kind::none) {
                input_ += in[0];
                in.erase(0, 1);
                continue;
            }
            in.erase(0, a.used);
            take(a);
        }
        if (got_.primary || timed_out)
            break;
        // The wait is over, or the terminal gone: the keyboard sees to that.
        timed_out = receive(in, deadline) != arrival::bytes;
    }
    input_ += in;
}

// Appends what the terminal sends next to into, waiting until deadline at most
// (clock_type::time_point::max(): as long as it takes). Where stoppable, a stop that comes
// meanwhile is taken (stop), and the wait goes on.
tty::arrival tty::receive(std::string& into, clock_type::time_point deadline, bool stoppable)
{
    for (;;) {
        timespec left_time{};
        timespec* timeout = nullptr;
        if (deadline != clock_type::time_point::max()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - clock_type::now()).count();
            if (left > 0) {
                left_time.tv_sec = static_cast<time_t>(left / 1000);
                left_time.tv_nsec = static_cast<long>(left % 1000) * 1000000;
            }
            timeout = &left_time;
        }
        pollfd p{fd_, POLLIN, 0};
        const sigset_t* mask = stoppable && stoppable_ ? &waiting_mask_ : nullptr;
        const int ready = ::ppoll(&p, 1, timeout, mask);
        if (ready < 0 && errno == EINTR) {
            if (stop_came_)
                stop();
            continue;
        }
        if (ready == 0)
            return arrival::none;
        if (ready > 0) {
            char chunk[256];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0) {
                into.append(chunk, static_cast<std::size_t>(n));
                return arrival::bytes;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
        }
        return arrival::gone;
    }
}

// Stops are taken where the program was not started with SIGTSTP ignored or held: held from
// now on but while the program waits for a key.
void tty::take_stops()
{
    const sigset_t only = stop_signal();
    struct sigaction taking{}, found{};
    taking.sa_handler = on_stop;
    sigemptyset(&taking.sa_mask);
    if (sigprocmask(SIG_BLOCK, &only, &waiting_mask_) != 0 || sigismember(&waiting_mask_, SIGTSTP))
        return;
    if (sigaction(SIGTSTP, &taking, &found) == 0 && found.sa_handler != SIG_IGN) {
        stoppable_ = true;
        return;
    }
    if (found.sa_handler == SIG_IGN)
        sigaction(SIGTSTP, &found, nullptr);
    sigprocmask(SIG_SETMASK, &waiting_mask_, nullptr);
}

void tty::on_stop(int) noexcept
{
    stop_came_ = 1;
}

// A stop came while the program waited for a key: the terminal is given back, the program
// stops, and once continued, it sets the terminal again.
void tty::stop()
{
    stop_came_ = 0;
    // The final answer, where one is still to come, is taken first, so that it does not reach
    // the program that reads the terminal while this one is stopped.
    if (asked_ && !got_.primary)
        await_answers(asked_at_ + answer_bound);
    ending_signals_held hold;
    give_back();
    // The stop itself, as it would have been without the program taking it.
    struct sigaction stopping{}, taking{};
    stopping.sa_handler = SIG_DFL;
    sigemptyset(&stopping.sa_mask);
    sigaction(SIGTSTP, &stopping, &taking);
    const sigset_t only = stop_signal();
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    // Continued (or never stopped: the system drops a stop for a process group that no shell
    // of the session watches).
    sigprocmask(SIG_BLOCK, &only, nullptr);
    sigaction(SIGTSTP, &taking, nullptr);
    // What the user set while the program was stopped stays: the settings now are the ones to
    // give back.
    termios now;
    if (tcgetattr(fd_, &now) == 0)
        found_ = now;
    set();
}

// Sets the terminal to reading single keystrokes, with every mode that was set and the screen
// as it was drawn.
void tty::set()
{
    const termios keys = key_settings(found_);
    given_back_ = 0;
    tcsetattr(fd_, TCSANOW, &keys);
    std::string again = redo_ + cleared_;
    for (const stretch& s : shown_)
        again += s.to + s.text;
    write(again);
}

// The terminal has gone away (end of input, or a read error), so no key can come any more: the
// program ends as on a hangup, the terminal given back as far as it still can be.
void tty::lost()
{
    give_back();
    // End as a hangup does, even where SIGHUP was ignored or blocked, with what else is half
    // done (an output file) tidied as well.
    end_by_signal(SIGHUP);
}

// Only async-signal-safe calls: this also runs in the handler of an ending signal.
void tty::give_back() noexcept
{
    if (given_back_)
        return;
    given_back_ = 1;
    write_all(fd_, undo_.data(), undo_.size());
    tcsetattr(fd_, TCSANOW, &found_);
}

void tty::give_back_open() noexcept
{
    if (open_)
        open_->give_back();
}

// At the end of the program: the terminal given back, and a stop that came while the program
// did other work taken now.
void tty::at_exit()
{
    give_back_open();
    if (!open_ || !open_->stoppable_)
        return;
    std::signal(SIGTSTP, SIG_DFL);
    if (stop_came_)
        raise(SIGTSTP);
    const sigset_t only = stop_signal();
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// About to end: the final answer of the queries, when it has not come yet, is waited for (up to
// answer_bound after the queries) and taken, so that it does not reach the program that reads
// the terminal next.
void tty::wait_for_final_answer()
{
    tty* t = open_;
    if (t && t->asked_ && !t->got_.primary && !t->given_back_)
        t->collect_answers(t->asked_at_ + answer_bound);
}

} // namespace dos
