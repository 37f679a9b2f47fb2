// Buffers that begin on a page of memory, for the bytes the host copies in from a file or out to
// one: on some processors that copy runs several times slower where the buffer begins a few
// bytes past a page boundary (as a large new char[] does, 16 bytes past one).
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace dos {

inline constexpr std::size_t page_size = 4096;

struct page_delete {
    void operator()(char* p) const noexcept { ::operator delete(p, std::align_val_t{page_size}); }
};
using page_buffer = std::unique_ptr<char, page_delete>;

// n bytes, n a multiple of page_size, that begin on a page; std::bad_alloc where the host has not
// the memory.
inline page_buffer make_page_buffer(std::size_t n)
{
    return page_buffer(static_cast<char*>(::operator new(n, std::align_val_t{page_size})));
}

// n rounded up to whole pages, at least one.
constexpr std::size_t whole_pages(std::size_t n)
{
    return n == 0 ? page_size : (n + page_size - 1) / page_size * page_size;
}

} // namespace dos
