// Buffers that begin on a page of memory, for the bytes the host copies in from a file or out to
// one: on some processors that copy runs several times slower where the buffer begins a few
// bytes past a page boundary (as a large new char[] does, 16 bytes past one).
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace dos {

inline constexpr std::size_t page_size = 4096;

// Below this size a buffer is not worth a page of its own: its copies are too short for their
// place in a page to show, and the pages an aligned allocation takes around it cost a small
// program's run more than they save (each is a page fault).
inline constexpr std::size_t least_page_buffer = 64 * 1024;

struct page_delete {
    std::align_val_t align;
    void operator()(char* p) const noexcept { ::operator delete(p, align); }
};
using page_buffer = std::unique_ptr<char, page_delete>;

// n bytes that begin on a page when there are at least least_page_buffer of them; std::bad_alloc
// where the host has not the memory.
inline page_buffer make_page_buffer(std::size_t n)
{
    const std::align_val_t align{n < least_page_buffer ? alignof(std::max_align_t) : page_size};
    return page_buffer(static_cast<char*>(::operator new(n, align)), page_delete{align});
}

// n rounded up to whole pages, at least one.
constexpr std::size_t whole_pages(std::size_t n)
{
    return n == 0 ? page_size : (n + page_size - 1) / page_size * page_size;
}

} // namespace dos
