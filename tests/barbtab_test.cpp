// barbtab: the arrowhead offset table in ahdtbl.c.
#include "harness.h"
#include "host_cc.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The opening text ends with the rows for entries 0 to 3. Entry 3 has direction (11, 3), where the
// exact second point is about (-5.26, -3.51), hence -5, -4.
const std::string head = "static struct ahofs {\n"
                         "  signed char x1,y1,x2,y2;\n"
                         "} ahofs[] = {\n"
                         "   -6,  2, -6, -2,\n"
                         "   -6,  1, -6, -3,\n"
                         "   -6,  1, -6, -3,\n"
                         "   -6,  0, -5, -4,\n";
const std::string tail = "   -6,  3, -6, -1,\n"
                         "   -6,  3, -6, -1,\n"
                         "};";

TEST(Barbtab, WritesTheTableFile)
{
    kit::temp_dir d;
    kit::outcome o = kit::run(kit::in(d.path(), "barbtab"));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    std::string text = kit::read_file(d / "ahdtbl.c");
    // 63 bytes of opening lines, 88 rows of 19 bytes with their line ends, and the 2 bytes of the
    // closing line: 63 + 1672 + 2 = 1737.
    EXPECT_EQ(text.size(), 1737u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 91);
    EXPECT_TRUE(text.starts_with(head)) << text;
    EXPECT_TRUE(text.ends_with(tail)) << text;  // no line end after the closing "};"
}

TEST(Barbtab, RowsHoldTheTellingEntries)
{
    kit::temp_dir d;
    ASSERT_EQ(kit::run(kit::in(d.path(), "barbtab")).status, 0);
    std::vector<std::string> ls = kit::lines(kit::read_file(d / "ahdtbl.c"));
    ASSERT_EQ(ls.size(), 92u);
    // Drops the three opening lines and the closing one, so that an index into rows is the entry
    // number; the size check above keeps these iterators in range.
    std::vector<std::string> rows(ls.begin() + 3, ls.end() - 1);
    for (const std::string& r : rows) {
        // Two blanks and four fields of three characters, each with its comma; never "-0".
        EXPECT_EQ(r.size(), 18u) << r;
        // A small negative value such as -0.3, rounded while still floating point, would print
        // with its sign.
        EXPECT_EQ(r.find("-0"), std::string::npos) << r;
    }

    // Entries 0, 22, 44 and 66 are quarter turns: (-6, 2) turned by 90 degrees is (-2, -6), as in
    // entry 22. Entry 11 is the 45 degree diagonal, and 87 the last before a full turn.
    struct {
        int entry, x1, y1, x2, y2;
    } telling[] = {
        {0, -6, 2, -6, -2},  {1, -6, 1, -6, -3},  {3, -6, 0, -5, -4},  {10, -6, -3, -3, -6},
        {11, -6, -3, -3, -6}, {22, -2, -6, 2, -6}, {33, 3, -6, 6, -3},  {44, 6, -2, 6, 2},
        {55, 6, 3, 3, 6},    {66, 2, 6, -2, 6},   {77, -3, 6, -6, 3},  {87, -6, 3, -6, -1},
    };
    for (const auto& t : telling) {
        char want[32];
        std::snprintf(want, sizeof want, "  %3d,%3d,%3d,%3d,", t.x1, t.y1, t.x2, t.y2);
        EXPECT_EQ(rows.at(t.entry), want) << "entry " << t.entry;
    }
}

#ifndef _WIN32 // the host C compiler is a POSIX one
TEST(Barbtab, CompilesToTheRotatedBarbPointsRounded)
{
    kit::temp_dir d;
    ASSERT_EQ(kit::run(kit::in(d.path(), "barbtab")).status, 0);
    kit::outcome c = compile_and_run(d.path(), "check_barbs.c");
    // The checker prints its row count even after mismatches, so the status is needed too.
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(c.out, "88 rows\n");
}
#endif

TEST(Barbtab, ReplacesAnExistingFileWhateverTheArguments)
{
    kit::temp_dir fresh, d;
    ASSERT_EQ(kit::run(kit::in(fresh.path(), "barbtab")).status, 0);
    // At 5001 bytes the old file is longer than the table, so leftovers of an overwrite without
    // truncation would show in the comparison.
    kit::write_file(d / "ahdtbl.c", std::string(5000, 'x') + "\n");
    EXPECT_EQ(kit::run(kit::in(d.path(), "barbtab", {"-q", "7"})).status, 0);
    EXPECT_EQ(kit::read_file(d / "ahdtbl.c"), kit::read_file(fresh / "ahdtbl.c"));
}

} // namespace
