#include "textfile.h"

#include "mapping.h"
#include "openfile.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>

namespace dos {

namespace {

// The bytes of one buffer fill. The buffer begins on a page: the host's copy into a buffer that
// begins a few bytes past a page boundary runs several times slower on some processors.
constexpr std::size_t chunk = 1024 * 1024;
// The bytes of one window of a file seen in place: a large page of the processor (2 MiB on
// x86-64), which a host that keeps a file's cache in such pages can map in one step; windows
// of half that size were no faster than reading.
constexpr std::size_t window = 2 * 1024 * 1024;
constexpr std::align_val_t page_alignment{4096};
constexpr char ctrl_z = 0x1a;
// The least text searched at once for carriage returns and Ctrl-Z, so that short lines do not
// each pay for a search of their own.
constexpr std::size_t look_ahead = 64 * 1024;

} // namespace

void text_file::aligned_delete::operator()(char* p) const
{
    ::operator delete(p, page_alignment);
}

text_file::text_file(std::FILE* f)
    : f_(f), buf_(static_cast<char*>(::operator new(chunk, page_alignment))), data_(buf_.get())
{
    // An ordinary file of a window or more is seen in place, in windows that begin where the
    // file's windows do, from where the stream stands.
    const std::uint64_t size = file_size(f);
    const long at = size >= window ? std::ftell(f) : -1;
    if (at >= 0 && static_cast<std::uint64_t>(at) <= size && size - static_cast<std::uint64_t>(at) >= window) {
        map_at_ = static_cast<std::uint64_t>(at) / window * window;
        skip_ = static_cast<std::size_t>(static_cast<std::uint64_t>(at) - map_at_);
        map_end_ = size;
    }
}

text_file::~text_file()
{
    if (window_)
        unmap_window(data_, window_);
    if (owned_)
        std::fclose(f_);
}

std::unique_ptr<text_file> text_file::open(const char* path)
{
    std::FILE* f = open_file(path, "r");
    if (!f)
        return nullptr;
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

std::uint64_t text_file::size() const
{
    return file_size(f_);
}

// Reads the next chunk as the file holds it; text mode's changes are made as pieces of it are
// read (take_piece), so that a reader taking lines straight from the buffer (ahead()) and
// stopping at a carriage return or Ctrl-Z pays for no pass over the text that holds neither.
// Returns false when no byte came.
bool text_file::fill()
{
    pos_ = clean_ = 0;
    if ((window_ || map_at_ < map_end_) && map_next())
        return true;
    data_ = buf_.get();
    len_ = end_ ? 0 : std::fread(buf_.get(), 1, chunk, f_);
    if (len_ < chunk) {
        end_ = true;
        error_ = error_ || std::ferror(f_) != 0;
    }
    return len_ != 0;
}

// Puts the next window in place of the last, or, after the last one, where the host maps no
// more or a window lost bytes, ends the mapping: false then, and the stream stands where
// reading goes on (error_ set where it cannot).
bool text_file::map_next()
{
    if (window_) {
        const bool lost = window_lost();
        unmap_window(data_, window_);
        window_ = 0;
        if (lost) {
            map_end_ = map_at_;
            error_ = end_ = true;
            return false;
        }
    }
    if (map_at_ < map_end_) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(window, map_end_ - map_at_));
        if (const char* w = map_window(f_, map_at_, n)) {
            data_ = w;
            window_ = n;
            mapped_ = true;
            window_at_ = map_at_;
            map_at_ += n;
            len_ = n;
            pos_ = clean_ = skip_;
            skip_ = 0;
            return true;
        }
    }
    map_end_ = map_at_; // no more windows
    if (mapped_ && !read_on_from(f_, map_at_)) // the stream stands where it stood until a window is seen
        error_ = end_ = true;
    return false;
}

// Leaves the window for reading from the piece at pos_ on, whose text text mode changes: the
// window is the file's own bytes.
void text_file::read_from_here()
{
    map_at_ = map_end_ = window_at_ + pos_;
    pos_ = clean_ = len_;
}

bool text_file::error() const
{
    return error_ || (window_ && window_lost());
}

// Gives the n bytes at pos_, a line or the start of one, as text mode gives them: it looks for
// the next carriage return or Ctrl-Z beyond the text known to hold none, a stretch at a time,
// and where one lies in the piece it drops the carriage returns and ends the input at the
// Ctrl-Z. False, with nothing given, when nothing is left of the piece (carriage returns alone).
bool text_file::take_piece(std::size_t n, std::string_view& piece)
{
    const char* const buf = data_;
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
    if (window_) {
        read_from_here();
        return false;
    }
    if (z && static_cast<std::size_t>(z - buf) < end) { // the end of the input
        end = len_ = static_cast<std::size_t>(z - buf);
        end_ = true;
    }
    char* out = buf_.get() + clean_; // the buffer, which is data_ here
    for (const char* in = out; in < buf + end; ++in)
        if (*in != '\r')
            *out++ = *in;
    piece = {buf + pos_, static_cast<std::size_t>(out - (buf + pos_))};
    pos_ = clean_ = end;
    return !piece.empty();
}

} // namespace dos
