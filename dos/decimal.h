// Decimal numbers as the "%d" conversion of scanf reads them: leading white space skipped, an
// optional sign, then digits up to the first character that is not one. The number is kept in
// the target's 16-bit int: its low 16 bits, of the number as written whatever its size, the
// same on every host ("40000" gives -25536, "4294967297" gives 1). A C library's own "%d" is
// of no use for that: beyond its int the result is undefined, and it differs between hosts.
#pragma once

#include <cstdint>

namespace dos {

// Reads one number a character at a time, so that it can follow a text that arrives in pieces.
class decimal_scan {
public:
    // Takes the next character: true when it belongs to the number (white space before it, its
    // sign or a digit), false when the number ends before it or none stands there. Once it
    // has returned false, the scan is over.
    bool take(char c)
    {
        if (state_ == blank) {
            if (c == ' ' || (c >= '\t' && c <= '\r'))
                return true;
            if (c == '+' || c == '-') {
                negative_ = c == '-';
                state_ = sign;
                return true;
            }
        }
        if (state_ == ended || c < '0' || c > '9') {
            if (state_ != digits)
                state_ = ended; // no number
            return false;
        }
        magnitude_ = static_cast<std::uint16_t>(magnitude_ * 10u + unsigned(c - '0'));
        state_ = digits;
        return true;
    }

    // True when a number was read: at least one digit.
    bool read() const { return state_ == digits; }

    // The number's low 16 bits, as the target's int holds them.
    std::int16_t value() const
    {
        return static_cast<std::int16_t>(negative_ ? std::uint16_t(0u - magnitude_) : magnitude_);
    }

private:
    enum { blank, sign, digits, ended } state_ = blank;
    bool negative_ = false;
    std::uint16_t magnitude_ = 0;
};

// Reads a number from the start of the C string s as sscanf(s, "%d", ...) does, into value
// (16 bits, as above). Returns false, and leaves value alone, when no number stands there.
bool read_decimal(const char* s, std::int16_t& value);

} // namespace dos
