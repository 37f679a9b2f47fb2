/*
 * Builds the shown text byte by byte, doubling a backslash so that a literal \n differs from a
 * line feed.
 */
#include "escaped.h"

#include <cstdio>

namespace dos {

std::string escaped(std::string_view text)
{
    std::string s;
    for (const char ch : text) {
        // A signed char from 0x80 on would be negative and pass for a control byte.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\')
            s += "\\\\";
        else if (c == '\n')
            s += "\\n";
        else if (c == '\t')
            s += "\\t";
        else if (c == '\r')
            s += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        } else
            s += ch;
    }
    return s;
}

} // namespace dos
