#include "textfile.h"

#include "openfile.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>

namespace dos {

namespace {

// The bytes of one buffer fill at the most.
constexpr std::size_t chunk = 1024 * 1024;
constexpr char ctrl_z = 0x1a;
// The least text searched at once for carriage returns and Ctrl-Z, so that short lines do not
// each pay for a search of their own.
constexpr std::size_t look_ahead = 64 * 1024;

} // namespace

// An ordinary file smaller than a chunk is read in one fill of a buffer a byte longer than the
// file, which that fill finds the end in.
text_file::text_file(std::FILE* f) : f_(f)
{
    const file_sizes sizes = sizes_of(f);
    size_at_open_ = sizes.size;
    stored_at_open_ = sizes.stored;
    capacity_ = size_at_open_ != 0 && size_at_open_ < chunk ? static_cast<std::size_t>(size_at_open_) + 1 : chunk;
    buf_ = make_page_buffer(capacity_);
}

text_file::~text_file()
{
    if (owned_)
        std::fclose(f_);
}

std::unique_ptr<text_file> text_file::open(const char* path)
{
    std::FILE* f = open_file(path, "r");
    if (!f)
        return nullptr;
    // The stream reads straight into the buffer: it needs none of its own.
    std::setvbuf(f, nullptr, _IONBF, 0);
    try {
        std::unique_ptr<text_file> t(new text_file(f));
        t->owned_ = true;
        return t;
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        errno = ENOMEM;
        return nullptr;
    }
}

// Reads the next chunk as the file holds it; text mode's changes are made as pieces of it are
// read (take_piece), so that a reader taking lines straight from the buffer (buffered()) and
// stopping at a carriage return or Ctrl-Z pays for no pass over the text that holds neither.
// Returns false when no byte came. An ordinary file that ends smaller than it was when it was
// opened lost its end while it was read (cut short by another program): the end of what it
// gave is no end of its text, and that is a read error.
bool text_file::fill()
{
    pos_ = clean_ = 0;
    len_ = end_ ? 0 : std::fread(buf_.get(), 1, capacity_, f_);
    read_ += len_;
    if (len_ < capacity_ && !end_) {
        end_ = true;
        error_ = std::ferror(f_) != 0 || cut_short();
    }
    return len_ != 0;
}

// Whether the ordinary file just read to its end is smaller now than when it was opened. One
// this reader opened itself was read from its first byte, so it cannot be where it gave at
// least that many bytes, and it is not asked; a stream handed over (standard input) may have
// been read from further on.
bool text_file::cut_short() const
{
    if (size_at_open_ == 0 || (owned_ && read_ >= size_at_open_))
        return false;
    return sizes_of(f_).size < size_at_open_;
}

// Gives the n bytes at pos_, a line or the start of one, as text mode gives them: it looks for
// the next carriage return or Ctrl-Z beyond the text known to hold none, a stretch at a time,
// and where one lies in the piece it drops the carriage returns and ends the input at the
// Ctrl-Z. False, with nothing given, when nothing is left of the piece (carriage returns alone).
bool text_file::take_piece(std::size_t n, std::string_view& piece)
{
    char* const buf = buf_.get();
    const std::size_t from = std::max(clean_, pos_);
    const std::size_t to = std::min(len_, std::max(pos_ + n, from + look_ahead));
    const char* cr = static_cast<const char*>(std::memchr(buf + from, '\r', to - from));
    const char* z = static_cast<const char*>(std::memchr(buf + from, ctrl_z, to - from));
    clean_ = static_cast<std::size_t>(std::min(cr ? cr : buf + to, z ? z : buf + to) - buf);
    std::size_t end = pos_ + n;
    if (end <= clean_) {
        piece = {buf + pos_, n};
        pos_ = end;
        return true;
    }
    if (z && static_cast<std::size_t>(z - buf) < end) { // the end of the input
        end = len_ = static_cast<std::size_t>(z - buf);
        end_ = true;
    }
    char* out = buf + clean_;
    for (const char* in = out; in < buf + end; ++in)
        if (*in != '\r')
            *out++ = *in;
    piece = {buf + pos_, static_cast<std::size_t>(out - (buf + pos_))};
    pos_ = clean_ = end;
    return !piece.empty();
}

} // namespace dos
