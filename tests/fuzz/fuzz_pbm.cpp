// Fuzzing the PBM reader: any bytes give a whole picture or a reason, never a crash; a picture
// read, written again in the raw form and read back, is the same picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pbm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    dos::picture p;
    std::string why;
    if (!dos::read_pbm(bytes, p, why)) {
        if (why.empty())
            std::abort();
        return 0;
    }
    if (p.pixels.size() != p.width * p.height || p.hot_p)
        std::abort();
    std::string raw = "P4\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
    const std::size_t row_bytes = static_cast<std::size_t>((p.width + 7) / 8);
    for (std::uint64_t y = 0; y < p.height; ++y) {
        std::string row(row_bytes, '\0');
        for (std::uint64_t x = 0; x < p.width; ++x) {
            if (p.at(x, y) > 1)
                std::abort();
            if (p.at(x, y))
                row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> (x % 8));
        }
        raw += row;
    }
    dos::picture again;
    if (!dos::read_pbm(raw, again, why) || again.width != p.width || again.height != p.height || again.pixels != p.pixels)
        std::abort();
    return 0;
}
