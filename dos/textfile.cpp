#include "textfile.h"

#include "mapping.h"
#include "openfile.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace dos {

namespace {

// The bytes of one buffer fill, and of one window. A buffer begins on a page: the host's copy
// into a buffer that begins a few bytes past a page boundary runs several times slower on some
// processors.
constexpr std::size_t chunk = 256 * 1024;
constexpr std::size_t window_size = 1024 * 1024;
constexpr std::align_val_t page_alignment{4096};
constexpr char ctrl_z = 0x1a;

// Drops the carriage returns of text[0, n) in place; returns the length left.
std::size_t drop_carriage_returns(char* text, std::size_t n)
{
    char* cr = static_cast<char*>(std::memchr(text, '\r', n));
    if (!cr)
        return n;
    char* out = cr;
    for (const char* in = cr; in < text + n; ++in)
        if (*in != '\r')
            *out++ = *in;
    return static_cast<std::size_t>(out - text);
}

} // namespace

void text_file::aligned_delete::operator()(char* p) const
{
    ::operator delete(p, page_alignment);
}

text_file::text_file(std::FILE* f) : f_(f), map_(mapped_file::open(f))
{
    if (map_)
        next_ = map_->start();
    else
        buf_.reset(static_cast<char*>(::operator new(chunk, page_alignment)));
}

text_file::~text_file()
{
    map_.reset();
    if (owned_)
        std::fclose(f_);
}

std::unique_ptr<text_file> text_file::open(const char* path)
{
    std::FILE* f = open_file(path, "r");
    if (!f)
        return nullptr;
    std::unique_ptr<text_file> t(new text_file(f));
    t->owned_ = true;
    return t;
}

bool text_file::error() const
{
    return error_ || (map_ && map_->lost());
}

bool text_file::fill()
{
    pos_ = len_ = 0;
    return map_ ? fill_window() : fill_buffer();
}

// Refills the buffer with the next chunk as text mode delivers it: carriage returns removed,
// everything from a Ctrl-Z on cut off. Returns false when no byte came.
bool text_file::fill_buffer()
{
    char* const buf = buf_.get();
    text_ = buf;
    while (len_ == 0 && !end_) {
        std::size_t n = std::fread(buf, 1, chunk, f_);
        if (n < chunk) {
            end_ = true;
            error_ = std::ferror(f_) != 0;
        }
        if (char* z = static_cast<char*>(std::memchr(buf, ctrl_z, n))) {
            n = static_cast<std::size_t>(z - buf);
            end_ = true;
        }
        len_ = drop_carriage_returns(buf, n);
    }
    return len_ != 0;
}

// Maps the next window of the file and makes its text the text at hand, as text mode delivers
// it. The window begins on the page that holds the first byte not yet read and ends after its
// last line feed, unless the file ends in it or it holds none; the next window begins after
// that. A file that is now shorter than it was was cut short under the reader: a read error,
// as is a window after the first that cannot be mapped, or a page of one that is lost.
bool text_file::fill_window()
{
    while (len_ == 0 && !end_) {
        std::uint64_t size;
        if (map_->lost() || !map_->size(size) || size < size_) {
            error_ = end_ = true;
            break;
        }
        size_ = size;
        if (size == next_) {
            end_ = true;
            break;
        }
        const std::uint64_t base = next_ - next_ % mapped_file::granularity();
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size - base, window_size));
        const char* const window = map_->map(base, length);
        if (!window && next_ == map_->start()) {
            // A file that cannot be mapped at all (some file systems have files of a kind
            // that only reading gives): read through a buffer instead, from where it stands.
            map_.reset();
            buf_.reset(static_cast<char*>(::operator new(chunk, page_alignment)));
            return fill_buffer();
        }
        if (!window) {
            error_ = end_ = true;
            break;
        }
        const std::size_t skip = static_cast<std::size_t>(next_ - base);
        std::size_t n = length - skip;
        next_ = base + length;
        if (const void* z = std::memchr(window + skip, ctrl_z, n)) {
            n = static_cast<std::size_t>(static_cast<const char*>(z) - (window + skip));
            end_ = true;
        } else if (next_ < size) {
            const std::size_t last_line_feed = std::string_view(window + skip, n).rfind('\n');
            if (last_line_feed != std::string_view::npos) {
                next_ -= n - (last_line_feed + 1);
                n = last_line_feed + 1;
            }
        }
        text_ = window + skip;
        len_ = n;
        if (std::memchr(text_, '\r', n)) {
            char* const copy = map_->writable(); // its pages with carriage returns are copied
            if (!copy) {
                error_ = end_ = true;
                len_ = 0;
                break;
            }
            len_ = drop_carriage_returns(copy + skip, n);
        }
    }
    return len_ != 0;
}

} // namespace dos
