// pixdraw: an image, an X bitmap, a bitmap source or a drawing turned into a drawing.
#include "harness.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using kit::read_file;
using kit::write_file;
using V = std::vector<std::string>;
using namespace std::string_literals;

class Pixdraw : public ::testing::Test {
protected:
    Pixdraw() { fs::create_directories(dir / "bitmap"); }

    kit::outcome run(const std::string& program, const V& args)
    {
        return kit::run(kit::in(dir.path(), program, args));
    }

    // The drawing pixdraw writes on standard output for the file of these bytes.
    std::string draw(const std::string& bytes, V options = {})
    {
        write_file(dir / "in", bytes);
        options.push_back("in");
        const kit::outcome o = run("pixdraw", options);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        return o.out;
    }

    // bitmap/x.c as pixsrc writes it with the options from the drawing.
    std::string pixsrc(const std::string& drawing, V options)
    {
        write_file(dir / "x.sbm", drawing);
        fs::remove(dir / "bitmap/x.c");
        options.push_back("x.sbm");
        const kit::outcome o = run("pixsrc", options);
        EXPECT_EQ(o.status, 0) << o.err;
        return fs::exists(dir / "bitmap/x.c") ? read_file(dir / "bitmap/x.c") : "(no output)";
    }

    kit::temp_dir dir;
};

// Rows of set and clear pixels that vary, width wide, as a drawing's rows.
V some_rows(std::size_t width, std::size_t height)
{
    V rows;
    unsigned seed = unsigned(width * 31 + height);
    for (std::size_t y = 0; y < height; ++y) {
        std::string row;
        for (std::size_t x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            row += (seed >> 16) % 3 == 0 ? '*' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// The round trip: pixsrc's output, drawn by pixdraw, is what pixsrc makes of that drawing again,
// in either form; and the drawing is the picture in its plain form.
TEST_F(Pixdraw, ThePixsrcOutputOfItsDrawingIsThatOutputAgain)
{
    struct drawing {
        std::string name;
        std::string text; // the drawing
        std::string plain; // the drawing pixdraw makes of its bitmap source
    };
    std::vector<drawing> drawings;
    for (const std::size_t width : {1, 7, 8, 9, 16, 17})
        for (const bool hot : {false, true}) {
            if (hot && width == 1)
                continue; // no hot spot's text fits
            const std::string header = (hot ? "2 1"s : ""s) + std::string(width - (hot ? 3 : 0), '.') + "\n";
            std::string text = header;
            for (const std::string& row : some_rows(width, 5))
                text += row + "\n";
            drawings.push_back({std::to_string(width) + (hot ? " with a hot spot" : ""), text, text});
        }
    // Empty rows, short rows and other characters (clear pixels), filled up to the width; a row
    // longer than the width whose extra pixels lie beyond the padding of its last byte or word.
    drawings.push_back({"empty and short rows", "-3 4.......\n*\n\n..*\n\n", "-3 4.......\n*..........\n...........\n..*........\n...........\n"});
    drawings.push_back({"other characters", ".....\n*x*#*\n* * *\n", ".....\n*.*.*\n*.*.*\n"});
    drawings.push_back({"a row longer than the width", ".........\n*.*.*.*.*.......***\n*\n", ".........\n*.*.*.*.*\n*........\n"});
    drawings.push_back({"no rows", "......\n", "......\n"});
    for (const drawing& d : drawings)
        for (const V& options : {V{}, V{"-i"}, V{"-s"}, V{"-i", "-s"}}) {
            SCOPED_TRACE(d.name + (options.empty() ? "" : " " + options[0]) + (options.size() > 1 ? " " + options[1] : ""));
            const std::string c = pixsrc(d.text, options);
            write_file(dir / "bitmap/x.c", c);
            const kit::outcome o = run("pixdraw", {"bitmap/x.c", "again.sbm"});
            ASSERT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, "");
            const std::string again = read_file(dir / "again.sbm");
            EXPECT_EQ(again, d.plain);
            EXPECT_EQ(pixsrc(again, options), c);
        }
}

TEST_F(Pixdraw, ADrawingIsReadAsPixsrcReadsIt)
{
    // Text mode, a NUL that ends a row's text, a line beginning with NUL that ends the drawing,
    // and a header line whose hot spot pixsrc reads.
    EXPECT_EQ(draw("1 1.\r\n**\0**\r\n*\x1a*\n"s), "1 1.\n**..\n*...\n");
    EXPECT_EQ(draw("....\n****\n\0\n****\n"s), "....\n****\n");
}

TEST_F(Pixdraw, PbmImagesWrittenByHand)
{
    // The plain form, with comments and digits run together; the raw form, whose padding bits
    // are no pixels; -n takes the white ones as set.
    const std::string plain = "P1\n# a comment\n5 # another\n 3\n10101\n0 1 0 1 0\n11\n111\n";
    EXPECT_EQ(draw(plain), ".....\n*.*.*\n.*.*.\n*****\n");
    EXPECT_EQ(draw(plain, {"-n"}), ".....\n.*.*.\n*.*.*\n.....\n");
    const std::string raw = "P4\n10 2\n\xff\xff\x81\x7f"s;
    EXPECT_EQ(draw(raw), "..........\n**********\n*......*.*\n");
}

TEST_F(Pixdraw, XBitmapsWrittenByHand)
{
    // The first pixel in a value's lowest bit, whole bytes per row, the hot spot kept.
    const std::string xbm = "#define cross_width 10\n"
                            "#define cross_height 3\n"
                            "#define cross_x_hot 4\n"
                            "#define cross_y_hot 1\n"
                            "static unsigned char cross_bits[] = {\n"
                            "   0x01, 0x02, 0xff, 0xff,\n"
                            "   0x80, 0x00 };\n";
    EXPECT_EQ(draw(xbm), "4 1.......\n*........*\n**********\n.......*..\n");
    // The hot spot the command line gives wins.
    EXPECT_EQ(draw(xbm, {"-x", "-1", "-y", "0"}), "-1 0......\n*........*\n**********\n.......*..\n");
    // The older form's 16-bit shorts, a comment, no hot spot.
    const std::string x10 = "/* made by hand */\n#define old_width 17\n#define old_height 1\n"
                            "static short old_bits[] = {0x8001, 0x0001};\n";
    EXPECT_EQ(draw(x10), ".................\n*..............**\n");
}

// What is refused: a message naming the file and what is wrong, status 1, and no drawing (a
// previous one left as it was).
TEST_F(Pixdraw, MalformedInputEndsWithAMessageAndNoDrawing)
{
    const std::string source = "/* bitmap */\n"
                               "#define x_hot_x 1\n"
                               "#define x_hot_y 2\n"
                               "static unsigned char x_bits[] = {\n"
                               "  0x00,0x40,\n"
                               "  0x00,0xe0,\n"
                               "  };\n"
                               "#define x_width 12\n"
                               "#define x_height 2\n";
    const std::string xbm = "#define a_width 9\n#define a_height 2\nstatic char a_bits[] = {\n";
    const struct {
        std::string name, bytes;
        V options;
        std::string message;
    } cases[] = {
        {"empty drawing", "", {}, "in: empty input"},
        {"hot spot longer than the width", "#define a_width 3\n#define a_height 0\n#define a_x_hot 12\n#define a_y_hot 7\nchar a_bits[] = {};\n", {},
         "in: the hot spot's text \"12 7\" is longer than the width 3"},
        {"hot spot of the command line longer", "..\n**\n", {"-x", "1", "-y", "1"},
         "in: the hot spot's text \"1 1\" is longer than the width 2"},
        {"wrong PBM magic", "P5\n2 2\n255\n\0\0\0\0"s, {}, "in: a netpbm image other than PBM (P1, P4), which has more than two colours"},
        {"PBM without a height", "P1\n2 x\n", {}, "in: no height in its header"},
        {"PBM too big", "P4 99999999999999999999999 1\n", {}, "in: its width is too big"},
        {"PBM plain cut short", "P1\n3 2\n1 0 1\n0 1\n", {}, "in: cut short: 5 of its 6 pixels"},
        {"PBM plain bad digit", "P1\n2 1\n1 2\n", {}, "in: pixel 1 (row 0, column 1) is neither 0 nor 1"},
        {"PBM raw cut short", "P4\n10 2\n\x01\x02\x03"s, {}, "in: cut short: 10 x 2 pixels take 4 bytes, 3 follow its header"},
        {"PBM raw of a huge height", "P4\n8 4000000000000\n\x01"s, {}, "in: cut short: 8 x 4000000000000 pixels take 4000000000000 bytes, 1 follow its header"},
        {"X bitmap with too few values", xbm + "0x01, 0x02, 0x03 };\n", {}, "in:3: a_bits holds 3 values where a bitmap of 9 x 2 takes 4"},
        {"X bitmap with too many values", xbm + "1, 2, 3, 4, 5 };\n", {}, "in:3: a_bits holds 5 values where a bitmap of 9 x 2 takes 4"},
        {"X bitmap with a value too big", xbm + "1, 2, 0x300, 4 };\n", {}, "in:3: a_bits holds 0x300, more than 8 bits"},
        {"X bitmap without its height", "#define a_width 9\nstatic char a_bits[] = {1, 2};\n", {}, "in: no #define of a_height"},
        {"X bitmap with half a hot spot", "#define a_width 1\n#define a_height 1\n#define a_x_hot 0\nstatic char a_bits[] = {1};\n", {},
         "in: no #define of a_y_hot beside a_x_hot"},
        {"X bitmap cut short", xbm + "0x01, 0x", {}, "in:4: \"0x\" is no number that fits 64 bits"},
        {"X bitmap with a control character", xbm + "1, \x1b };\n", {}, "in:4: expected a number, found \"\\x1b\""},
        {"X bitmap with an open comment", xbm + "/* 1, 2, 3, 4 };\n", {}, "in:4: a comment is not closed"},
        {"X bitmap of no array", "#define a_width 1\n#define a_height 1\n", {}, "in: no array of the bitmap's bits"},
        {"bitmap source cut short", source.substr(0, source.find("0xe0")), {}, "in:6: expected a number, found the end"},
        {"bitmap source without its end", source.substr(0, source.find("#define x_width")), {}, "in: no #define of x_width"},
        {"bitmap source with a row too few", source.substr(0, source.find("  0x00,0xe0")) + source.substr(source.find("  };")), {},
         "in:4: x_bits holds 2 values where a bitmap of 12 x 2 takes 4"},
        {"bitmap source with a hot spot beyond 16 bits", "/* bitmap */\n#define x_hot_x 40000\n#define x_hot_y 0\n" + source.substr(source.find("static")), {},
         "in:2: x_hot_x is 40000, not within -32768 to 32767"},
        {"bitmap source of another name", "/* bitmap */\nstatic unsigned char pen[] = {0};\n#define x_width 1\n#define x_height 1\n", {},
         "in:2: the array pen is not named <name>_bits"},
        {"Windows BMP", "BM\x3e\0\0\0\0\0\0\0\x3e\0\0\0\x28\0\0\0\x01\0\0\0"s, {},
         "in: a Windows BMP image, not a drawing (convert it to PNG or PBM)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / "in", c.bytes);
        write_file(dir / "out.sbm", "previous\n");
        V args = c.options;
        args.insert(args.end(), {"in", "out.sbm"});
        const kit::outcome o = run("pixdraw", args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.message + "\n");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(read_file(dir / "out.sbm"), "previous\n");
    }
}

TEST_F(Pixdraw, CommandLineMistakes)
{
    write_file(dir / "in", "..\n");
    const std::string usage = "Usage: pixdraw [-n] [-x HOT_X -y HOT_Y] IMAGE [DRAWING]\n";
    const struct {
        V args;
        std::string message;
    } cases[] = {
        {{}, usage},
        {{"-q", "in"}, usage},
        {{"in", "out", "more"}, usage},
        {{"-x", "1", "in"}, "-x needs -y as well\n"},
        {{"-y"}, usage},
        {{"-x", "40000", "-y", "0", "in"}, "-x 40000: not a number from -32768 to 32767\n"},
        {{"-x", "1a", "-y", "0", "in"}, "-x 1a: not a number from -32768 to 32767\n"},
        {{"nowhere.png"}, "can't open nowhere.png\n"},
        {{"in", "nowhere/out.sbm"}, "can't open nowhere/out.sbm for output\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const kit::outcome o = run("pixdraw", c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.message);
        EXPECT_EQ(o.out, "");
    }
}

} // namespace
