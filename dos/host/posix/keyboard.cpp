#include "keyboard.h"

#include "ending.h"
#include "keydecode.h"
#include "tty.h"

#include <csignal>
#include <string>
#include <vector>

namespace dos {

namespace {

// How long the read waits for the rest of a sequence before it takes what came (a lone ESC is
// the Esc key): long enough for a sequence sent in pieces, short enough not to be noticed.
constexpr std::chrono::milliseconds sequence_wait{50};

// The keys that the terminal description names, with the key and modifiers of each.
constexpr struct {
    const char* capability;
    key k;
    unsigned mods;
} described_keys[] = {
    {"kf1", key::f1, 0}, {"kf2", key::f2, 0}, {"kf3", key::f3, 0}, {"kf4", key::f4, 0},
    {"kf5", key::f5, 0}, {"kf6", key::f6, 0}, {"kf7", key::f7, 0}, {"kf8", key::f8, 0},
    {"kf9", key::f9, 0}, {"kf10", key::f10, 0}, {"kf11", key::f11, 0}, {"kf12", key::f12, 0},
    {"kcuu1", key::up, 0}, {"kcud1", key::down, 0}, {"kcub1", key::left, 0},
    {"kcuf1", key::right, 0}, {"khome", key::home, 0}, {"kend", key::end, 0},
    {"kpp", key::page_up, 0}, {"knp", key::page_down, 0}, {"kich1", key::insert, 0},
    {"kdch1", key::del, 0}, {"kbs", key::backspace, 0}, {"kent", key::enter, 0},
    {"kcbt", key::tab, mod_shift}, {"kri", key::up, mod_shift}, {"kind", key::down, mod_shift},
    {"kLFT", key::left, mod_shift}, {"kRIT", key::right, mod_shift},
    {"kHOM", key::home, mod_shift}, {"kEND", key::end, mod_shift},
    {"kPRV", key::page_up, mod_shift}, {"kNXT", key::page_down, mod_shift},
    {"kIC", key::insert, mod_shift}, {"kDC", key::del, mod_shift},
};

} // namespace

std::uint16_t tty::read_key()
{
    if (!keys_) {
        keys_.emplace();
        for (const auto& d : described_keys) {
            std::string bytes = capability(d.capability);
            if (!bytes.empty())
                keys_->push_back({std::move(bytes), d.k, d.mods});
        }
    }
    ask();
    for (;;) {
        if (input_.empty() &&
            receive(input_, clock_type::time_point::max(), true) == arrival::gone)
            lost();
        bool timed_out = false;
        for (;;) {
            if (take_answer(timed_out))
                break;
            // The forms may change with an answer that came late.
            const decoded d = decode_key(input_, timed_out, *keys_, forms_);
            if (d.status == decode_status::need_more) {
                const arrival a = receive(input_, clock_type::now() + sequence_wait, true);
                if (a == arrival::gone)
                    lost();
                timed_out = a == arrival::none;
                continue;
            }
            input_.erase(0, d.used);
            if (d.status == decode_status::code)
                return d.code;
            break;
        }
    }
}

std::uint16_t read_key()
{
    tty* t = tty::opened();
    // No terminal was opened: no key can come, as when it has gone away.
    if (!t)
        end_by_signal(SIGHUP);
    return t->read_key();
}

} // namespace dos
