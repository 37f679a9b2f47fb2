#include "output.h"

#include "place.h"
#include "replace.h"

#include <new>

namespace dos {

bool close_output(std::FILE* f)
{
    // The rest is written first on its own: some C libraries' fclose (Windows') does not tell
    // when that last write failed.
    const bool flushed = std::fflush(f) == 0;
    const bool write_failed = std::ferror(f) != 0;
    return std::fclose(f) == 0 && flushed && !write_failed;
}

bool output_file::open(const char* path)
{
    f_ = replace::open(path, &pending_);
    // A temporary file's stream is given its buffer here, which spares the host's look at what
    // the file is when it would make one. Without the memory for it the stream makes its own.
    constexpr std::size_t buffer_size = 8192;
    if (f_ && pending_) {
        buffer_.reset(new (std::nothrow) char[buffer_size]);
        if (buffer_)
            std::setvbuf(f_, buffer_.get(), _IOFBF, buffer_size);
    }
    return f_ != nullptr;
}

void output_file::preallocate(std::uint64_t n)
{
    if (f_ && pending_ && !preallocated_)
        preallocated_ = replace::preallocate(f_, n);
}

bool output_file::commit()
{
    if (!f_)
        return false; // never opened, or committed already
    if (preallocated_)
        replace::trim_preallocation(f_); // a failure leaves space unused, not the text short
    const bool whole = close_output(f_);
    f_ = nullptr;
    if (!pending_)
        return whole;
    replace::pending* p = pending_;
    pending_ = nullptr;
    if (!whole) {
        replace::discard(p);
        return false;
    }
    return replace::commit(p);
}

output_file::~output_file()
{
    if (f_)
        std::fclose(f_);
    if (pending_)
        replace::discard(pending_);
}

} // namespace dos
