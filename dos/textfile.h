// Text-mode input as DOS reads it: every carriage return is dropped wherever it stands and a
// Ctrl-Z (0x1A) ends the input, so a file written on DOS reads the same as its LF twin.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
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
    // the open.
    static std::unique_ptr<text_file> open(const char* path);

    // Reads the next line into line as fgets does, its line feed included (the last line of the
    // input may have none), but whole: a line of any length is one line. Returns false and
    // leaves line empty when nothing more can be read: the end of the input, a Ctrl-Z, or a
    // read error (error() tells which).
    bool gets(std::string& line);

    // Reads the next line as gets() does, without copying it where it can: line views the text
    // until the next read from this file. The usual case, a line that lies whole in the buffer,
    // is inline here: a program reading many short lines pays no call for each.
    bool next(std::string_view& line)
    {
        const char* start = buf_.get() + pos_;
        if (const void* nl = std::memchr(start, '\n', len_ - pos_)) {
            const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1;
            pos_ += n;
            line = {start, n};
            return true;
        }
        return next_across(line);
    }

    // Reads the next piece of a line, for a reader that looks at a line of any length without
    // holding it: as much of the line as lies in the buffer, up to and including its line feed.
    // A piece that does not end with a line feed is followed by more of the same line, or by
    // the end of the input; one that does is the whole line when it began one, viewed where
    // next() would view it. Returns false, with piece empty, when nothing more can be read.
    // Inline, as next() is: a program reading many short lines pays no call for each.
    bool next_piece(std::string_view& piece)
    {
        if (pos_ == len_ && !fill()) {
            piece = {};
            return false;
        }
        const char* start = buf_.get() + pos_;
        const std::size_t avail = len_ - pos_;
        const void* nl = std::memchr(start, '\n', avail);
        const std::size_t n = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1 : avail;
        pos_ += n;
        piece = {start, n};
        return true;
    }

    // True once a read of the underlying file has failed.
    bool error() const { return error_; }

private:
    bool fill();
    bool next_across(std::string_view& line);

    std::FILE* f_;
    bool owned_ = false;
    bool end_ = false;    // end of file, Ctrl-Z or error seen: nothing more comes from f_
    bool error_ = false;
    std::unique_ptr<char[]> buf_;
    std::size_t pos_ = 0, len_ = 0;
    std::string carry_; // a line that next() could not view in the buffer, gathered whole
};

} // namespace dos
