/*
 * Tests each byte against explicit ASCII ranges, so the locale has no influence and bytes of UTF-8
 * letters fail.
 */
#include "identifier.h"

namespace dos {

bool c_identifier(std::string_view name)
{
    if (name.empty() || (name.front() >= '0' && name.front() <= '9'))
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

} // namespace dos
