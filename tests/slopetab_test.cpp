// slopetab: the slope tables on standard output, and its table routine for other orders.
#include "harness.h"
#include "host_cc.h"

#include <gtest/gtest.h>
#include <numeric>

// The program's table routine, to call it with orders that its main does not use.
#include "../slopetab/slope_table.h"

namespace {

// Each record holds a slope as num, den and then the midpoint between it and the slope before: for
// 1/5 after 1/6, (1/6 + 1/5) / 2 = 11/60. The first record has no predecessor and repeats 0/1; the
// last, with no comma, closes the table with 1/1 and the bound 2/1.
const std::string whole_output = R"(/* Line and vector slope tables. */

struct slope {
  signed char num, den;
  signed char snum, sden;
};

struct slope line_slopes[] = {
  0, 1,  0, 1,
  1, 6,  1,12,
  1, 5, 11,60,
  1, 4,  9,40,
  1, 3,  7,24,
  2, 5, 11,30,
  1, 2,  9,20,
  3, 5, 11,20,
  2, 3, 19,30,
  3, 4, 17,24,
  4, 5, 31,40,
  5, 6, 49,60,
  1, 1, 11,12,
  1, 1,  2, 1
};

struct slope vect_slopes[] = {
  0, 1,  0, 1,
  1, 4,  1, 8,
  1, 3,  7,24,
  1, 2,  5,12,
  2, 3,  7,12,
  3, 4, 17,24,
  1, 1,  7, 8,
  1, 1,  2, 1
};

#define N_LINE_SLOPES (sizeof line_slopes/sizeof line_slopes[0])
#define N_VECT_SLOPES (sizeof vect_slopes/sizeof vect_slopes[0])
)";

TEST(Slopetab, PrintsBothTablesWhole)
{
    // Checks the expected text itself, so that a stray edit to the literal stops the test before
    // the program runs.
    ASSERT_EQ(whole_output.size(), 634u);
    kit::temp_dir d;
    kit::outcome o = kit::run(kit::in(d.path(), "slopetab"));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, whole_output);
    // Arguments leave the output unchanged.
    EXPECT_EQ(kit::run(kit::in(d.path(), "slopetab", {"7", "-x"})).out, whole_output);
}

#ifndef _WIN32 // the host C compiler is a POSIX one
TEST(Slopetab, CompilesToTablesOfReducedAscendingSlopesAndTheirMidpoints)
{
    kit::temp_dir d;
    kit::command slopetab = kit::in(d.path(), "slopetab");
    slopetab.stdout_to = (d / "slopes.c").string();
    kit::outcome o = kit::run(slopetab);
    ASSERT_EQ(o.status, 0);
    kit::outcome c = compile_and_run(d.path(), "check_slopes.c");
    EXPECT_EQ(c.status, 0) << c.out;
    // The counts include the closing record: 13 slopes and 1, 7 slopes and 1.
    EXPECT_EQ(c.out, "line_slopes 14\nvect_slopes 8\n");
}
#endif

std::string records_of_order(std::int16_t order)
{
    // Text still in stdio's buffer would otherwise be flushed into the capture and counted as the
    // routine's.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    print_slope_table(order);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(SlopeTable, SmallestOrders)
{
    // Order 0 has no slopes, which leaves the closing record alone.
    EXPECT_EQ(records_of_order(0), "  1, 1,  2, 1\n");
    EXPECT_EQ(records_of_order(1), "  0, 1,  0, 1,\n"
                                   "  1, 1,  1, 2,\n"
                                   "  1, 1,  2, 1\n");
    EXPECT_EQ(records_of_order(2), "  0, 1,  0, 1,\n"
                                   "  1, 2,  1, 4,\n"
                                   "  1, 1,  3, 4,\n"
                                   "  1, 1,  2, 1\n");
}

TEST(SlopeTable, LargerOrderGivesEverySlopeOnceWithItsMidpoint)
{
    // Order 17: every p/q in lowest terms with q <= 17 (97 of them), each once, ascending.
    std::vector<std::string> ls = kit::lines(records_of_order(17));
    ASSERT_FALSE(ls.empty());
    EXPECT_EQ(ls.back(), "  1, 1,  2, 1");
    // The closing record repeats 1/1 and would fail the strict ascent below.
    ls.pop_back();
    // Since gcd(0, q) is q, 0/1 counts only at q = 1, and so does 1/1.
    int expected = 0;
    for (int q = 1; q <= 17; ++q)
        for (int p = 0; p <= q; ++p)
            expected += std::gcd(p, q) == 1;
    ASSERT_EQ(int(ls.size()), expected);
    // Starting from -1/1 lets 0/1 pass the ascent check, and the negative a skips the midpoint
    // check for that first record.
    int a = -1, b = 1;
    for (const std::string& l : ls) {
        int c, d, m, e;
        ASSERT_EQ(std::sscanf(l.c_str(), "%d,%d, %d,%d,", &c, &d, &m, &e), 4) << l;
        EXPECT_EQ(std::gcd(c, d), 1) << l;
        // Cross-multiplied a/b < c/d, exact in integers because the denominators are positive;
        // being strict, it also rejects duplicates.
        EXPECT_LT(a * d, c * b) << l;
        if (a >= 0) {
            // This is m/e = (a/b + c/d) / 2 without division: 1/2, 1/1 and 3/4 give 12 on both
            // sides.
            EXPECT_EQ(m * 2 * b * d, e * (a * d + c * b)) << l;
            EXPECT_EQ(std::gcd(m, e), 1) << l;
        }
        a = c;
        b = d;
    }
}

TEST(SlopeTable, GreatestCommonDivisor)
{
    // A zero operand yields the other one, two zeros yield 0, and 4 and 6 are tried in both
    // orders.
    struct {
        std::int32_t a, b, want;
    } cases[] = {
        {0, 0, 0}, {0, 5, 5}, {5, 0, 5}, {7, 7, 7}, {4, 6, 2}, {6, 4, 2}, {1, 6, 1}, {22, 120, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gcd(c.a, c.b), c.want) << c.a << ", " << c.b;
}

} // namespace
