// Fuzzing the DOS text reader: whatever the bytes, the pieces it yields are the input as text
// mode reads it (every carriage return dropped, nothing from the first Ctrl-Z on), none of them
// empty and none with a line feed anywhere but at its end.
//
// The first byte of an input chooses where the rest stands in the stream (bit 0): at its start,
// or behind one long line that puts the rest across the reader's first buffer refill (the second
// byte says how far across), so that lines, CR LF pairs and Ctrl-Z meet the refill too; and how
// it is read (bit 1): by pieces alone, or as a reader that takes whole lines straight from the
// buffer (buffered(), consume()) up to one holding a carriage return or Ctrl-Z and reads a piece there.
#include "textfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The reader refills its buffer in pieces of this size.
constexpr std::size_t chunk = 1024 * 1024;

// The strings of one run, kept from run to run so that their room is not made afresh each time.
std::string bytes, want, got;

// Reads bytes through the reader and checks what it yields. The first plain bytes hold no
// carriage return and no Ctrl-Z (the long line in front of an input).
void check(std::size_t plain, bool taking)
{
    want.assign(bytes, 0, plain);
    for (std::size_t i = plain; i < bytes.size() && bytes[i] != 0x1a; ++i)
        if (bytes[i] != '\r')
            want += bytes[i];

    // Read in pieces, the text mode text: each piece holds a line feed at most at its end.
    std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
    if (!f)
        std::abort();
    got.clear();
    {
        dos::text_file t(f);
        std::string_view piece;
        for (;;) {
            if (taking) {
                const std::string_view buffered = t.buffered();
                std::size_t n = 0;
                for (std::size_t nl; (nl = buffered.find('\n', n)) != std::string_view::npos; n = nl + 1)
                    if (buffered.substr(n, nl - n).find_first_of("\r\x1a") != std::string_view::npos)
                        break;
                got += buffered.substr(0, n);
                t.consume(n);
            }
            if (!t.next_piece(piece))
                break;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* rest = reinterpret_cast<const char*>(data) + 1;
    const std::size_t n = size > 0 ? size - 1 : 0;
    bytes.clear();
    if (size == 0 || !(data[0] & 1) || n == 0) {
        bytes.append(rest, n);
        check(0, size > 0 && (data[0] & 2));
        return 0;
    }
    // One line that ends a little before the first refill, so that the rest begins before the
    // refill and goes on after it.
    const std::size_t before = 1 + static_cast<unsigned char>(rest[0]) % n;
    bytes.append(chunk - before - 1, 'x');
    bytes += '\n';
    const std::size_t plain = bytes.size();
    bytes.append(rest, n);
    check(plain, data[0] & 2);
    return 0;
}
