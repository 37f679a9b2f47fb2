// The slope table that slopetab prints twice, for any order: every slope from 0 to 1 whose
// denominator is at most the order, in lowest terms, ascending, each with the midpoint between
// it and the slope before it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// The greatest common divisor by repeated remainders; gcd(0, b) is b and gcd(0, 0) is 0.
inline std::int32_t gcd(std::int32_t a, std::int32_t b)
{
    while (a != 0 && b != 0) {
        if (a > b)
            a %= b;
        else
            b %= a;
    }
    return a != 0 ? a : b;
}

inline void swap(std::int16_t& a, std::int16_t& b)
{
    std::int16_t t = a;
    a = b;
    b = t;
}

// Prints the records of the slopes p/q with 0 <= p <= q <= order, each once, ascending, and
// the closing record. The table is built by insertion: each candidate is reduced, appended
// and moved down while it is smaller than its predecessor; if it then equals its
// predecessor it is dropped again. Comparisons cross-multiply in 16 bits, as on the target.
inline void print_slope_table(std::int16_t order)
{
    std::vector<std::int16_t> numerator, denominator;  // the working table
    int n = 0;                                         // entries 0 to n - 1 are kept

    for (std::int16_t p = 0; p <= order; ++p) {
        for (std::int16_t q = p; q <= order; ++q) {
            if (q == 0)
                continue;
            auto g = std::int16_t(gcd(p, q));
            if (numerator.size() == std::size_t(n)) {
                numerator.push_back(0);
                denominator.push_back(0);
            }
            numerator[n] = std::int16_t(p / g);
            denominator[n] = std::int16_t(q / g);
            int j = n++;

            // The two cross products that compare entry i with entry i - 1.
            auto left = [&](int i) { return std::int16_t(numerator[i] * denominator[i - 1]); };
            auto right = [&](int i) { return std::int16_t(numerator[i - 1] * denominator[i]); };
            while (j > 0 && left(j) < right(j)) {
                swap(numerator[j], numerator[j - 1]);
                swap(denominator[j], denominator[j - 1]);
                --j;
            }
            if (j > 0 && left(j) == right(j)) {
                --n;
                for (int i = j; i < n; ++i) {
                    numerator[i] = numerator[i + 1];
                    denominator[i] = denominator[i + 1];
                }
            }
        }
    }

    for (int j = 0; j < n; ++j) {
        std::printf("%3d,%2d, ", numerator[j], denominator[j]);
        if (j == 0) {
            std::printf(" 0, 1,\n");
            continue;
        }
        // The midpoint (a/b + c/d) / 2 in lowest terms.
        std::int16_t a = numerator[j - 1], b = denominator[j - 1];
        std::int16_t c = numerator[j], d = denominator[j];
        auto m = std::int16_t(a * d + c * b);
        auto e = std::int16_t(2 * b * d);
        auto h = std::int16_t(gcd(m, e));
        std::printf("%2d,%2d,\n", m / h, e / h);
    }
    // A slope above all others ends the table.
    std::printf("  1, 1,  2, 1\n");
}
