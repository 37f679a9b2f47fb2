// The temporary files that a host's place.cpp (place.h) has made and not yet renamed or
// removed, kept where the cleanup at an ending signal (ending.h) and the end of the program can
// always find them. The host gives its own record (its kind of file name) and the call that
// removes a file; the bookkeeping is the same on every host.
#pragma once

#include "ending.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace dos::replace {

// Record: the host's `pending`, with the members in_use, live and next beside its own.
// remove_file deletes a record's temporary file and must be async-signal-safe.
template <class Record, void (*remove_file)(const Record&) noexcept>
class temporaries {
public:
    // Puts the cleanups in place, once, before the first temporary file is made: at an ending
    // signal and at exit. Called with the ending signals held; std::bad_alloc where the host
    // cannot hold them.
    static void prepare()
    {
        static bool prepared = false;
        if (prepared)
            return;
        at_ending_signal(remove_all);
        std::atexit(remove_all_at_exit);
        prepared = true;
    }

    // A record that no output holds, made when there is none, for the caller to fill in before
    // it makes its temporary file. Called with the ending signals held.
    static Record* spare()
    {
        Record* r = records;
        while (r != nullptr && r->in_use)
            r = r->next;
        if (r == nullptr) {
            r = new Record;
            r->next = records;
            records = r;
        }
        return r;
    }

    // r, filled in, now stands for a temporary file that exists and is to go. Called with the
    // ending signals held.
    static void hold(Record* r) noexcept
    {
        r->in_use = true;
        r->live = 1;
    }

    // Gives r up, its temporary file removed if it is still there (it is not once it has
    // taken the target's place). Called with the ending signals held.
    static void release(Record* r) noexcept
    {
        if (r->live)
            remove_file(*r);
        r->live = 0;
        r->in_use = false;
    }

private:
    // Removes every temporary file still there. Async-signal-safe: it also runs in the handler
    // of an ending signal.
    static void remove_all() noexcept
    {
        for (Record* p = records; p != nullptr; p = p->next)
            if (p->live) {
                remove_file(*p);
                p->live = 0;
            }
    }

    static void remove_all_at_exit() { remove_all(); }

    // Every record made, never freed, so that the cleanup always walks a whole list; a record
    // no output holds is used again.
    static inline Record* volatile records = nullptr;
};

// Six letters and digits made from seed, which the host draws from its random bytes or mixes from
// its clock and its process, and a counter; every bit of the seed reaches every character
// (splitmix64's finish).
template <class String>
String suffix_from(std::uint64_t seed)
{
    std::uint64_t x = seed;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    x ^= x >> 31;
    constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    String s;
    for (int i = 0; i < 6; ++i, x /= 36)
        s += static_cast<typename String::value_type>(digits[x % 36]);
    return s;
}

} // namespace dos::replace
