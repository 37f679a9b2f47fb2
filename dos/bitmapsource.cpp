/*
 * Parses C text into a c_bitmap, then takes from the array's name the prefix of the size and
 * hot-spot defines, and from its type the row packing. The picture is built aside, so p changes
 * only on success.
 */
#include "bitmapsource.h"

#include "ctext.h"

#include <algorithm>
#include <cstdint>

namespace dos {

bool read_bitmap_source(std::string_view text, picture& p, std::string& why)
{
    c_bitmap b;
    if (!read_c_bitmap(text, b, why))
        return false;
    // A bare "_bits" is refused too, since no prefix would remain.
    if (b.array.size() <= 5 || b.array.compare(b.array.size() - 5, 5, "_bits") != 0) {
        why = std::to_string(b.array_line) + ": the array " + b.array + " is not named <name>_bits";
        return false;
    }
    const std::string name = b.array.substr(0, b.array.size() - 5);
    std::int64_t width, height;
    if (!c_define(b, name + "_width", 0, INT64_MAX, width, why) || !c_define(b, name + "_height", 0, INT64_MAX, height, why))
        return false;
    // The rows as pixsrc packs them.
    const bool words_p = std::find(b.type.begin(), b.type.end(), "char") == b.type.end();
    const std::uint64_t w = static_cast<std::uint64_t>(width);
    picture q;
    // A width of 20 takes 3 bytes or 2 words a row. The hot spot comes second because
    // c_bitmap_pixels replaces the whole picture.
    if (!c_bitmap_pixels(b, w, static_cast<std::uint64_t>(height), {words_p ? 16u : 8u, true, source_values_per_row(w, words_p)}, q,
                         why) ||
        !c_hot_spot(b, name + "_hot_x", name + "_hot_y", q, why))
        return false;
    p = std::move(q);
    return true;
}

} // namespace dos
