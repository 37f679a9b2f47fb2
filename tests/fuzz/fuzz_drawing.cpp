// Fuzzing the readers of drawings and of the bitmap sources pixsrc writes. The first byte of an
// input chooses what the rest is (bit 0) and pixsrc's options (bit 1: -i, bit 2: -s):
// - a drawing: its picture (dos::read_drawing) must be what reading back the bitmap source that
//   pixsrc's conversion writes of it (dos::read_bitmap_source) gives: the same width, height, hot
//   spot and every pixel within the width;
// - a bitmap source: read as one, it must give a whole picture or a reason, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../../pixsrc/pack.h"
#include "bitmapsource.h"
#include "drawing.h"
#include "textfile.h"

namespace {

// The bytes as a stream to read from.
std::FILE* stream_of(const std::string& bytes)
{
    std::FILE* f = std::tmpfile();
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fseek(f, 0, SEEK_SET) != 0)
        std::abort();
    return f;
}

// A picture that holds what it says.
void check_whole(const dos::picture& p)
{
    if (p.pixels.size() != p.width * p.height)
        std::abort();
    for (const unsigned char pixel : p.pixels)
        if (pixel > 1)
            std::abort();
}

void check_drawing(const std::string& bytes, bool words, bool shared)
{
    dos::picture drawn;
    std::string why;
    std::FILE* in = stream_of(bytes);
    bool ok;
    {
        dos::text_file f(in);
        ok = dos::read_drawing(f, drawn, why);
    }
    std::fclose(in);
    // The conversion of the same bytes.
    in = stream_of(bytes);
    std::FILE* out = std::tmpfile();
    if (!out)
        std::abort();
    std::string text;
    {
        dos::text_file f(in);
        dos::drawing_header h;
        const bool header_p = dos::read_drawing_header(f, h);
        // A drawing without a line is all that fails here (no picture is too big to hold).
        if (header_p != ok || (!ok && why != "empty input"))
            std::abort();
        if (header_p && pixsrc::write_bitmap(f, h, "x", words, shared, out) != pixsrc::outcome::written)
            std::abort();
    }
    std::fclose(in);
    const long size = std::ftell(out);
    if (size < 0 || std::fseek(out, 0, SEEK_SET) != 0)
        std::abort();
    text.resize(static_cast<std::size_t>(size));
    if (std::fread(text.data(), 1, text.size(), out) != text.size())
        std::abort();
    std::fclose(out);
    if (!ok)
        return;
    check_whole(drawn);
    dos::picture read;
    if (!dos::read_bitmap_source(text, read, why))
        std::abort();
    if (read.width != drawn.width || read.height != drawn.height || read.pixels != drawn.pixels ||
        read.hot_p != drawn.hot_p || (read.hot_p && (read.hot_x != drawn.hot_x || read.hot_y != drawn.hot_y)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        dos::picture p;
        std::string why;
        if (dos::read_bitmap_source(bytes, p, why))
            check_whole(p);
        else if (why.empty())
            std::abort();
    } else {
        check_drawing(bytes, data[0] & 2, data[0] & 4);
    }
    return 0;
}
