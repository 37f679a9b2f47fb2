// Text-mode input as DOS reads it: every carriage return is dropped wherever it stands and a
// Ctrl-Z (0x1A) ends the input, so a file written on DOS reads the same as its LF twin.
//
// Every stream, a regular file, a pipe or a terminal, is read through one buffer of bounded
// size, so that memory stays bounded whatever the lines hold (an ordinary file smaller than
// that gets a buffer of its own size); a large buffer begins on a page (pagebuffer.h), which
// keeps the host's copy into it at its full speed.
#pragma once

#include "pagebuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace dos {

class text_file {
public:
    // Reads an open stream; the caller keeps ownership (standard input, for instance).
    explicit text_file(std::FILE* f);
    ~text_file();
    text_file(const text_file&) = delete;
    text_file& operator=(const text_file&) = delete;

    // Opens the file named by the UTF-8 text path for reading; null on failure, with errno set by
    // the open (ENOMEM where its buffer cannot be had).
    static std::unique_ptr<text_file> open(const char* path);

    // Reads the next piece of a line, for a reader that looks at a line of any length without
    // holding it: as much of the line as lies in the buffer, up to and including its line feed.
    // A piece that does not end with a line feed is followed by more of the same line, or by
    // the end of the input; one that does is the whole line when it began one. A piece views
    // the text until the next read from this file. Returns false, with piece empty, when
    // nothing more can be read: the end of the input, a Ctrl-Z, or a read error (error() tells
    // which). Inline: a program reading many short lines pays no call for each.
    bool next_piece(std::string_view& piece)
    {
        for (;;) {
            if (pos_ == len_ && !fill()) {
                piece = {};
                return false;
            }
            const char* start = buf_.get() + pos_;
            const std::size_t avail = len_ - pos_;
            const void* nl = std::memchr(start, '\n', avail);
            const std::size_t n = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1 : avail;
            if (pos_ + n <= clean_) { // no carriage return or Ctrl-Z in it
                pos_ += n;
                piece = {start, n};
                return true;
            }
            if (take_piece(n, piece))
                return true;
            // The piece was carriage returns alone: read on.
        }
    }

    // Reading in bulk, for a reader that takes many lines straight from the buffer rather than
    // piece by piece. buffered() is the bytes the buffer holds beyond what has been read, and
    // consume(n) moves past n of them. They may still be as the file holds them: up to the first
    // carriage return or Ctrl-Z among them they are what text mode gives, so such a reader stops
    // at either and reads on from there with next_piece, which makes the rest of the buffer text
    // mode's first. Empty when the buffer has been read to its end.
    std::string_view buffered() const { return {buf_.get() + pos_, len_ - pos_}; }
    void consume(std::size_t n) { pos_ += n; }

    // About what the whole input holds, for a reader that plans ahead (what to preallocate for
    // its output, say): the size of the file when it is an ordinary one, else 0. A file with
    // holes (fewer blocks on the disk than its size says) counts only what its blocks hold.
    std::uint64_t size_hint() const { return std::min(size_at_open_, stored_at_open_); }

    // True once a read of the underlying file has failed, or an ordinary file ended smaller than
    // it was when it was opened (cut short by another program while it was read).
    bool error() const { return error_; }

private:
    bool fill();
    bool cut_short() const;
    bool take_piece(std::size_t n, std::string_view& piece);

    std::FILE* f_;
    bool owned_ = false; // opened by open(), and so read from the file's first byte
    bool end_ = false;   // end of file, Ctrl-Z or error seen: nothing more comes from f_
    bool error_ = false;
    std::uint64_t size_at_open_ = 0;   // an ordinary file's size when it was opened, else 0
    std::uint64_t stored_at_open_ = 0; // and the bytes its disk held of it
    std::uint64_t read_ = 0;           // the bytes read from the file so far
    std::size_t capacity_ = 0;         // the bytes of the buffer
    page_buffer buf_;
    // The bytes from pos_ to len_ are as read; up to clean_ they are known to hold no carriage
    // return and no Ctrl-Z, so they are already text mode's text.
    std::size_t pos_ = 0, len_ = 0, clean_ = 0;
};

} // namespace dos
