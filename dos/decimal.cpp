/*
 * Feeds a string to a decimal_scan, stopping at the NUL or first refusal.
 */
#include "decimal.h"

namespace dos {

bool read_decimal(const char* s, std::int16_t& value)
{
    decimal_scan scan;
    while (*s != '\0' && scan.take(*s))
        ++s;
    if (!scan.read())
        return false;
    value = scan.value();
    return true;
}

} // namespace dos
