// Reading a regular file through a window of it mapped into memory: the host's part of
// dos::text_file (textfile.h), which reads such a file without copying it into a buffer. A
// window is read only until the reader asks to write to it (to drop carriage returns in
// place); the pages it then writes become the process's own copies, and the file is never
// changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace dos {

class mapped_file {
public:
    // The stream's file, read from the stream's position on; null when it is no regular file,
    // says it is empty, or the host does not map files (the stream is then read through a
    // buffer).
    static std::unique_ptr<mapped_file> open(std::FILE* f);
    ~mapped_file();
    mapped_file(const mapped_file&) = delete;
    mapped_file& operator=(const mapped_file&) = delete;

    // Where a window may begin: its offset in the file is a multiple of this.
    static std::size_t granularity();

    // The stream's position when it was opened: where reading begins.
    std::uint64_t start() const { return start_; }

    // The file's size now; false when it cannot be found out.
    bool size(std::uint64_t& n) const;

    // Maps the bytes [offset, offset + length) of the file, in place of the window before,
    // offset a multiple of granularity(); null when it cannot. A window stays as it is until the
    // next map or the end of this object, whatever happens to the file: where the file no
    // longer reaches a page of it, that page reads as zeros and lost() turns true.
    const char* map(std::uint64_t offset, std::size_t length);

    // The window of the last map, made writable; null when it cannot be.
    char* writable();

    // True once a page of a window could not be read because the file had shrunk.
    bool lost() const;

    struct window; // the host's record of the mapped window

private:
    mapped_file(window* w, std::uint64_t start) : window_(w), start_(start) {}

    window* window_;
    std::uint64_t start_;
};

} // namespace dos
