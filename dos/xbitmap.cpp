#include "xbitmap.h"

#include "ctext.h"

#include <algorithm>
#include <cstdint>

namespace dos {

namespace {

// The name of the #define that ends in suffix: <prefix><suffix> where prefix is the array's
// name less its "_bits", else the one such #define there is; <prefix><suffix> too when there is
// none or more than one.
std::string define_of(const c_bitmap& b, const std::string& prefix, const std::string& suffix)
{
    if (b.defines.count(prefix + suffix))
        return prefix + suffix;
    std::string found;
    for (const auto& [name, d] : b.defines)
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            if (!found.empty())
                return prefix + suffix;
            found = name;
        }
    return found.empty() ? prefix + suffix : found;
}

} // namespace

bool read_xbitmap(std::string_view text, picture& p, std::string& why)
{
    c_bitmap b;
    if (!read_c_bitmap(text, b, why))
        return false;
    const std::string prefix =
        b.array.size() > 5 && b.array.compare(b.array.size() - 5, 5, "_bits") == 0 ? b.array.substr(0, b.array.size() - 5) : b.array;
    const std::string width_name = define_of(b, prefix, "_width"), height_name = define_of(b, prefix, "_height");
    std::int64_t width, height;
    if (!c_define(b, width_name, 0, INT64_MAX, width, why) || !c_define(b, height_name, 0, INT64_MAX, height, why))
        return false;
    // The older form's shorts, else bytes.
    const unsigned bits = std::find(b.type.begin(), b.type.end(), "short") != b.type.end() ? 16 : 8;
    const std::uint64_t w = static_cast<std::uint64_t>(width);
    const c_layout layout{bits, false, w / bits + (w % bits != 0)};
    picture q;
    if (!c_bitmap_pixels(b, w, static_cast<std::uint64_t>(height), layout, q, why) ||
        !c_hot_spot(b, define_of(b, prefix, "_x_hot"), define_of(b, prefix, "_y_hot"), q, why))
        return false;
    p = std::move(q);
    return true;
}

} // namespace dos
