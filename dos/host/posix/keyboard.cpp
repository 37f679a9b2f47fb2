#include "keyboard.h"

#include "keydecode.h"
#include "tty.h"

#include <cerrno>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace dos {

namespace {

// How long the read waits for the rest of a sequence before it takes what came (a lone ESC is
// the Esc key): long enough for a sequence sent in pieces, short enough not to be noticed.
constexpr int sequence_wait_ms = 50;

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

const std::vector<key_string>& terminal_keys()
{
    static const std::vector<key_string> keys = [] {
        std::vector<key_string> v;
        for (const auto& d : described_keys) {
            std::string bytes = terminal_capability(d.capability);
            if (!bytes.empty())
                v.push_back({std::move(bytes), d.k, d.mods});
        }
        return v;
    }();
    return keys;
}

std::string pending; // received from the terminal, not yet decoded

// Appends what the terminal sends next to pending, waiting at most timeout_ms (-1: as long as
// it takes). False when nothing came in that time.
bool receive(int timeout_ms)
{
    pollfd p{terminal_fd(), POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&p, 1, timeout_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return false;
        if (ready > 0) {
            char chunk[256];
            const ssize_t n = ::read(p.fd, chunk, sizeof chunk);
            if (n > 0) {
                pending.append(chunk, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
        }
        terminal_lost();
    }
}

} // namespace

std::uint16_t read_key()
{
    const std::vector<key_string>& keys = terminal_keys();
    const key_forms forms = terminal_key_forms();
    pending.insert(0, terminal_typed_ahead());
    for (;;) {
        if (pending.empty())
            receive(-1);
        decoded d = decode_key(pending, false, keys, forms);
        while (d.status == decode_status::need_more)
            d = decode_key(pending, !receive(sequence_wait_ms), keys, forms);
        pending.erase(0, d.used);
        if (d.status == decode_status::code)
            return d.code;
    }
}

} // namespace dos
