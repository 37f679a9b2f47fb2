// Fuzzing the DOS text reader: whatever the bytes, the pieces it yields are the input as text
// mode reads it (every carriage return dropped, nothing from the first Ctrl-Z on), none of them
// empty and none with a line feed anywhere but at its end.
//
// The bytes are read from a stream in memory (through the reader's buffer) and from a file
// (where the host maps it, in windows). The first byte of an input chooses where the rest stands
// (bit 0): at the start, or behind one long line that puts the rest across the reader's first
// buffer refill or (bit 1) the edge of its first window (the second byte says how far across),
// so that lines, CR LF pairs and Ctrl-Z meet the refill and the edge of a window that ends
// after its last line feed too.
#include "textfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// The reader refills its buffer in pieces of this size, and maps a file in windows of this one.
constexpr std::size_t chunk = 256 * 1024;
constexpr std::size_t window = 1024 * 1024;

// The file the bytes are written to, made once and removed at the end of the fuzzing.
struct scratch_file {
    std::string path;
    scratch_file()
    {
        char name[] = "/tmp/fuzz-textfile-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        path = name;
    }
    ~scratch_file() { unlink(path.c_str()); }
};

const std::string& path()
{
    static const scratch_file f;
    return f.path;
}

// The strings of one run, kept from run to run so that their room is not made afresh each time.
std::string bytes, want, got;

// Reads bytes through the reader and checks what it yields. The first plain bytes hold no
// carriage return and no Ctrl-Z (the long line in front of an input).
void check(std::size_t plain)
{
    want.assign(bytes, 0, plain);
    for (std::size_t i = plain; i < bytes.size() && bytes[i] != 0x1a; ++i)
        if (bytes[i] != '\r')
            want += bytes[i];

    // From a stream in memory (read through the buffer, as a pipe is) and from a file (mapped,
    // in windows), the text mode text in pieces: each piece holds a line feed at most at its
    // end.
    for (const bool from_file : {false, true}) {
        std::FILE* f;
        if (from_file) {
            f = std::fopen(path().c_str(), "wb");
            if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
                std::abort();
            f = std::fopen(path().c_str(), "rb");
        } else {
            f = fmemopen(bytes.data(), bytes.size(), "r");
        }
        if (!f)
            std::abort();
        got.clear();
        {
            dos::text_file t(f);
            std::string_view piece;
            while (t.next_piece(piece)) {
                const void* nl = std::memchr(piece.data(), '\n', piece.size());
                if (piece.empty() || (nl && nl != &piece.back()))
                    std::abort();
                got += piece;
            }
            if (!piece.empty() || t.next_piece(piece) || t.error())
                std::abort();
        }
        std::fclose(f);
        if (got != want)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* rest = reinterpret_cast<const char*>(data) + 1;
    const std::size_t n = size > 0 ? size - 1 : 0;
    bytes.clear();
    if (size == 0 || !(data[0] & 1) || n == 0) {
        bytes.append(rest, n);
        check(0);
        return 0;
    }
    // One line that ends a little before the first refill or the first window's edge, so that
    // the rest begins before it and goes on after it.
    const std::size_t before = 1 + static_cast<unsigned char>(rest[0]) % n;
    bytes.append((data[0] & 2 ? window : chunk) - before - 1, 'x');
    bytes += '\n';
    const std::size_t plain = bytes.size();
    bytes.append(rest, n);
    check(plain);
    return 0;
}
