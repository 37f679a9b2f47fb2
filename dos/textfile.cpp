#include "textfile.h"

#include "openfile.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace dos {

namespace {

// The bytes of one buffer fill. The buffer begins on a page: the host's copy into a buffer that
// begins a few bytes past a page boundary runs several times slower on some processors.
constexpr std::size_t chunk = 1024 * 1024;
constexpr std::align_val_t page_alignment{4096};
constexpr char ctrl_z = 0x1a;

} // namespace

void text_file::aligned_delete::operator()(char* p) const
{
    ::operator delete(p, page_alignment);
}

text_file::text_file(std::FILE* f) : f_(f), buf_(static_cast<char*>(::operator new(chunk, page_alignment))) {}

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

// Refills the buffer with the next chunk as text mode delivers it: carriage returns removed,
// everything from a Ctrl-Z on cut off. Returns false when no byte came.
bool text_file::fill()
{
    char* const buf = buf_.get();
    pos_ = len_ = 0;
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
        char* cr = static_cast<char*>(std::memchr(buf, '\r', n));
        if (cr) {
            char* out = cr;
            for (const char* in = cr; in < buf + n; ++in)
                if (*in != '\r')
                    *out++ = *in;
            n = static_cast<std::size_t>(out - buf);
        }
        len_ = n;
    }
    return len_ != 0;
}

} // namespace dos
