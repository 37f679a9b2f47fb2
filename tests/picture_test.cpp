// The readers of pictures: drawings as pixsrc reads them, and formats told by content.
#include "drawing.h"
#include "picturefile.h"
#include "harness.h"

#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {

using kit::temp_dir;
using kit::write_file;
using namespace std::string_literals;

// A picture's rows as text, '*' for a set pixel and '.' for a clear one, for comparisons that
// show where they differ.
std::vector<std::string> rows_of(const dos::picture& p)
{
    // A height of 0 gives an empty list, while a width of 0 still gives one empty string per row,
    // so the two kinds of empty picture compare as different.
    std::vector<std::string> rows;
    for (std::uint64_t y = 0; y < p.height; ++y) {
        std::string row;
        for (std::uint64_t x = 0; x < p.width; ++x)
            row += p.at(x, y) ? '*' : '.';
        rows.push_back(row);
    }
    return rows;
}

using V = std::vector<std::string>;

// Each case goes through a real file, because the text-mode handling of carriage returns and 0x1a
// belongs to what is tested.
TEST(Drawing, ReadAsPixsrcPacksIt)
{
    // The s suffix keeps the bytes after an embedded NUL, which a plain literal would lose on
    // conversion to std::string. The width is the length of the whole header text, hot spot
    // included: "1 -2." gives 5. Rows are cut or filled with clear pixels to that width, so under
    // "..." the row "*****" reads as "***" and "*" as "*..". In the last case the numbers wrap to
    // signed 16 bits: 65537 - 65536 = 1 and 40000 - 65536 = -25536.
    struct {
        const char* name;
        std::string bytes;
        std::uint64_t width;
        V rows;
        bool hot_p;
        int hot_x, hot_y;
    } cases[] = {
        {"plain", "....\n*..*\n.**.\n"s, 4, {"*..*", ".**."}, false, 0, 0},
        {"hot spot", "1 -2.\n*\n"s, 5, {"*...."}, true, 1, -2},
        {"only one number", "3....\n*\n"s, 5, {"*...."}, false, 0, 0},
        {"long and short rows", "...\n*****\n*\n\n"s, 3, {"***", "*..", "..."}, false, 0, 0},
        {"other characters are clear", "....\n#*x*\n"s, 4, {".*.*"}, false, 0, 0},
        {"a NUL ends a row's text", "....\n*\0**\n"s, 4, {"*..."}, false, 0, 0},
        {"a NUL ends the header's", "..\0....\n****\n"s, 2, {"**"}, false, 0, 0},
        {"a line beginning with NUL ends the drawing", "..\n**\n\0**\n**\n"s, 2, {"**"}, false, 0, 0},
        {"text mode", "..\r\n*\r*\r\n**\x1a**\n"s, 2, {"**", "**"}, false, 0, 0},
        {"a last row without its line feed", "...\n*.*"s, 3, {"*.*"}, false, 0, 0},
        {"no rows", "...."s, 4, {}, false, 0, 0},
        {"the width 0", "\n*\n*\n"s, 0, {"", ""}, false, 0, 0},
        {"a hot spot in the target's 16 bits", "65537 40000 ......\n"s, 18, {}, true, 1, -25536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir d;
        write_file(d / "in", c.bytes);
        auto f = dos::text_file::open((d / "in").string().c_str());
        ASSERT_TRUE(f);
        dos::picture p;
        std::string why;
        ASSERT_TRUE(dos::read_drawing(*f, p, why)) << why;
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.rows.size());
        // One element per pixel, not packed bits; with the width 0 that is no element, even though
        // the height is 2.
        EXPECT_EQ(p.pixels.size(), p.width * p.height);
        EXPECT_EQ(rows_of(p), c.rows);
        EXPECT_EQ(p.hot_p, c.hot_p);
        // Without a hot spot the 0, 0 in the table are mere fillers, so the coordinates are not
        // compared.
        if (c.hot_p) {
            EXPECT_EQ(p.hot_x, c.hot_x);
            EXPECT_EQ(p.hot_y, c.hot_y);
        }
    }
}

TEST(Drawing, AnInputWithoutALineIsEmpty)
{
    // Text mode leaves no character of these inputs: 0x1a ends the second at once and the carriage
    // returns of the third are dropped. A lone line feed would be a header of width 0 instead,
    // which is accepted above.
    for (const std::string bytes : {"", "\x1a....\n", "\r\r"}) {
        temp_dir d;
        write_file(d / "in", bytes);
        auto f = dos::text_file::open((d / "in").string().c_str());
        ASSERT_TRUE(f);
        dos::picture p;
        std::string why;
        EXPECT_FALSE(dos::read_drawing(*f, p, why));
        EXPECT_EQ(why, "empty input");
    }
}

TEST(Drawing, RowsTellTheirWholeLength)
{
    temp_dir d;
    // The long row holds 100000 stars, a NUL and two dots; an empty row follows.
    write_file(d / "in", "1 2*\n" + std::string(100000, '*') + "\0..\n\n"s);
    auto f = dos::text_file::open((d / "in").string().c_str());
    ASSERT_TRUE(f);
    dos::drawing_header h;
    ASSERT_TRUE(dos::read_drawing_header(*f, h));
    EXPECT_EQ(h.width, 4u);
    EXPECT_TRUE(h.star_p);
    dos::drawing_row row;
    // The limit of 10 cuts only the text kept. The length still counts up to the NUL, and
    // line_length counts the whole line without its line feed: 100000 + 1 + 2 = 100003.
    ASSERT_TRUE(dos::read_drawing_row(*f, row, 10));
    EXPECT_EQ(row.text, std::string(10, '*'));
    EXPECT_EQ(row.length, 100000u);
    EXPECT_EQ(row.line_length, 100003u);
    // Getting the empty row here shows that the limited read consumed the long line to its end.
    ASSERT_TRUE(dos::read_drawing_row(*f, row));
    EXPECT_EQ(row.text, "");
    EXPECT_EQ(row.line_length, 0u);
    EXPECT_FALSE(dos::read_drawing_row(*f, row));
    // Tells the end of the input from a failed read, since the row reader returned false.
    EXPECT_FALSE(f->error());
}

} // namespace

namespace {

// Formats are told by content alone.
TEST(PictureFile, TheFormatIsToldByContent)
{
    using F = dos::picture_format;
    // Near misses stand beside the real formats: "P1" needs white space after it, "#define" must
    // end as a word, and "BM" alone is not enough. Whatever matches nothing counts as a drawing,
    // even empty input, which read_drawing then refuses.
    const struct {
        std::string head;
        F format;
    } cases[] = {
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, F::png},
        {"\x89PNG\n"s, F::drawing}, // a PNG's signature through a text-mode copy: no PNG
        {"P1\n2 2\n", F::pbm},
        {"P4 8 1\n\xff"s, F::pbm},
        {"P1.....\n", F::drawing}, // a header line that begins so
        {"P6\n1 1\n255\n", F::other_netpbm},
        {"#define a_width 1\n", F::xbitmap},
        {"/* GIMP */\n\n#define a_width 1\n", F::xbitmap},
        {"#defined\n", F::drawing},
        {"/* bitmap */\n#define x_width 1\n", F::bitmap_source},
        {"/* bitmap */\r\n", F::bitmap_source},
        {"/* bitmap */ .....\n", F::drawing},
        {"BM\x3e\0\0\0\0\0\0\0\x3e\0\0\0\x28\0\0\0"s, F::windows_bmp},
        {"BM..............................\n", F::drawing}, // a drawing that begins so
        {"9 2...\n", F::drawing},
        {"", F::drawing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos::sniff_picture(c.head), c.format) << kit::printable(c.head);
}

} // namespace
