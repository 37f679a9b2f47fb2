// An ordinary file's bytes seen in place, a window at a time, for a reader that would otherwise
// copy them into a buffer of its own. A host that maps no files gives no window, and the reader
// reads as it does from any stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace dos {

// The n bytes of the file that f reads, from the byte at on (a multiple of 2 MiB), readable
// until unmap_window: null where the host maps no files, cannot map these, or has a window in
// place already (there is one at a time). Bytes that the file no longer holds when they are
// read (it was cut short meanwhile), or that the device fails to give, read as NULs, and
// window_lost() tells of them until the window is unmapped.
const char* map_window(std::FILE* f, std::uint64_t at, std::size_t n);
void unmap_window(const char* window, std::size_t n);
bool window_lost();

// Sets f to read on from the byte at after windows: false when it cannot.
bool read_on_from(std::FILE* f, std::uint64_t at);

} // namespace dos
