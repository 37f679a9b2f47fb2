// pixview: the view of drawings, generated sources and images off a terminal and in a real one
// (tmux, its screen read back cell by cell), the images it writes read back by the kit (pixview
// and pixdraw) and by another reader of the field, its checks of drawings, and its errors.
#include "harness.h"
#include "png_fixtures.h"
#ifndef _WIN32
#include "harness_posix.h"
#endif

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using kit::arrow_sbm;
using V = std::vector<std::string>;

// Runs the program with the test's folder as its working directory, so files are named relative to
// it and the expected messages can hold those short names. The minute's limit keeps a hanging run
// from stalling the whole suite.
kit::outcome pixview(const kit::temp_dir& d, V args, V env = {})
{
    kit::command c = kit::in(d.path(), "pixview", std::move(args), std::move(env));
    c.time_limit = std::chrono::minutes(1);
    return kit::run(c);
}

// The view off a terminal in the C locale of a drawing's rows, '#' and '.' within the width, the
// hot spot's pixel '+' or 'o'.
std::string ascii_view(const std::string& header, std::uint64_t width, const V& rows, int hot_x = -1, int hot_y = -1)
{
    // The height in the expected view is rows.size(), so a trailing empty string in rows counts as
    // a clear row and must be given.
    std::string s = header + "\n";
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // The loop follows the width and not the row's length: a short row is filled with '.', a
        // long one is cut. With width 2 the row "*" gives "#.".
        for (std::uint64_t x = 0; x < width; ++x) {
            // The length is tested before the index, as rows may be shorter than the width or
            // empty. Only '*' sets a pixel; anything else counts as clear.
            const bool set = x < rows[y].size() && rows[y][x] == '*';
            // The default hot spot of -1 -1 matches no pixel, since x and y start at 0. The casts
            // keep the comparison signed.
            if (static_cast<int>(x) == hot_x && static_cast<int>(y) == hot_y)
                s += set ? '+' : 'o';
            else
                s += set ? '#' : '.';
        }
        s += '\n';
    }
    return s;
}

// The arrow of the worked example as the view shows it.
const V arrow_rows = {".........*..........", "........***.........", "*******************.", ".........*", ""};

// One drawing is viewed in three forms: as itself, as the source pixsrc writes by default, and as
// the one it writes with -i and a name given. The pixel part and the hot spot must be equal in all
// three; only the name in the header differs.
TEST(PixviewView, ADrawingAndTheSourcePixsrcMadeOfItShowTheSamePixels)
{
    kit::temp_dir d;
    kit::write_file(d / "arrow.sbm", arrow_sbm);
    // Both generated sources are read from bitmap/, so the folder is made before pixsrc runs.
    fs::create_directory(d / "bitmap");
    ASSERT_EQ(kit::run(kit::in(d.path(), "pixsrc", {"arrow.sbm"})).status, 0);
    ASSERT_EQ(kit::run(kit::in(d.path(), "pixsrc", {"-i", "-s", "arrow.sbm", "wide"})).status, 0);
    const kit::outcome o = pixview(d, {"arrow.sbm", "bitmap/arrow.c", "bitmap/wide.c"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // An empty line stands between two views and none after the last, hence the "\n" joined on
    // after the first two only.
    EXPECT_EQ(o.out, ascii_view("arrow.sbm: 20 x 5, hot spot 9 2", 20, arrow_rows, 9, 2) + "\n" +
                         ascii_view("bitmap/arrow.c: 20 x 5, hot spot 9 2", 20, arrow_rows, 9, 2) + "\n" +
                         ascii_view("bitmap/wide.c: 20 x 5, hot spot 9 2", 20, arrow_rows, 9, 2));
}

#ifndef _WIN32
TEST(PixviewView, UnderAUtf8LocaleTwoRowsShareALineOfHalfBlocks)
{
    kit::temp_dir d;
    kit::write_file(d / "arrow.sbm", arrow_sbm);
    // Off a terminal the hot spot is its character: '+' for the set pixel at 9 2, whose cell
    // holds rows 2 and 3.
    const kit::outcome o = pixview(d, {"arrow.sbm"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(o.status, 0) << o.err;
    // Column 8 of the first line is clear in row 0 and set in row 1, so a lower half; column 9 is
    // set in both, so a full block. In the second line row 2 gives upper halves, and '+' takes the
    // place of the full block at column 9. Row 4 has no partner and is clear, which leaves 20
    // spaces.
    EXPECT_EQ(o.out, "arrow.sbm: 20 x 5, hot spot 9 2\n"
                     "        \u2584\u2588\u2584         \n"
                     "\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580+\u2580\u2580\u2580\u2580\u2580\u2580\u2580"
                     "\u2580\u2580 \n"
                     "                    \n");
    // A clear hot spot is 'o', and nothing is cut off a terminal however wide.
    kit::write_file(d / "wide.sbm", "0 1" + std::string(297, '.') + "\n" + std::string(300, '*') + "\n\n");
    // The header "0 1" and 297 dots make the width 300. Row 0 is all set and row 1 is empty, so
    // every cell is an upper half except the first: there the hot spot lies in the lower, clear
    // row, and its 'o' replaces the whole cell, hiding the set pixel above it. That is why the
    // loop below starts at 1.
    const kit::outcome w = pixview(d, {"wide.sbm"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(w.out, "wide.sbm: 300 x 2, hot spot 0 1\no" + [] {
        std::string s;
        for (int i = 1; i < 300; ++i)
            s += "\u2580";
        return s;
    }() + "\n");
}
#endif

TEST(PixviewView, PngFilesOfEveryColourTypeAndDepthShowTheirPixels)
{
    // Each fixture gets a folder of its own, and its name is put into the trace so that a failure
    // tells which one broke.
    for (const kit::png_fixture& f : kit::png_fixtures) {
        SCOPED_TRACE(f.name);
        // Filled by png_of_fixture with a reason when the fixture cannot be used. GTEST_SKIP
        // returns from the test body, so the first such reason ends the loop and the fixtures
        // after it are not tried.
        std::string skip;
        const std::string png = kit::png_of_fixture(f, skip);
        if (!skip.empty())
            GTEST_SKIP() << skip;
        kit::temp_dir d;
        kit::write_file(d / "x.png", png);
        // The fixture's pixels are text in the form ascii_view takes, one line for each row. The
        // first row gives the width, so a fixture needs at least one row.
        const V rows = kit::lines(f.pixels);
        const kit::outcome o = pixview(d, {"x.png"});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, ascii_view("x.png: " + std::to_string(rows[0].size()) + " x " + std::to_string(rows.size()) +
                                        ", no hot spot",
                                    rows[0].size(), rows));
    }
}

// Drawings of the widths around a byte's and a word's, with and without hot spot, with a row
// longer than the width and empty rows.
struct drawing {
    // The whole file as pixview reads it, the header line first.
    std::string text;
    std::uint64_t width;
    // The rows as written, neither padded nor cut. Whoever builds an expectation from them has to
    // apply the width.
    V rows;
};

// Gives 11 drawings: six widths, each with and without a hot spot, less width 1 with one. Each has
// six rows: four of a pattern, an empty one and one that is too long.
std::vector<drawing> drawings()
{
    std::vector<drawing> all;
    for (std::uint64_t width : {1, 7, 8, 9, 16, 17})
        for (bool hot : {false, true}) {
            // The hot spot "3 1" alone takes three characters, and the header's length is the
            // width. With width 1 the unsigned subtraction below would wrap round and ask for a
            // string of impossible length.
            if (hot && width == 1)
                continue;
            std::string header = hot ? "3 1" : "";
            header += std::string(width - header.size(), '.');
            V rows;
            for (std::uint64_t y = 0; y < 4; ++y) {
                std::string row;
                // The pattern repeats every 7 columns, row 0 being "*..*.*.", and shifts from row
                // to row. As 7 does not divide 8, neighbouring bytes of a row differ, so swapped
                // or shifted bytes and bits show up in the comparison.
                for (std::uint64_t x = 0; x < width; ++x)
                    row += (x * 3 + y * 5) % 7 < 3 ? '*' : '.';
                rows.push_back(row);
            }
            rows.push_back("");                          // an empty row
            // Nine set characters beyond the width reach past any padding of the last byte, so a
            // bit that leaks out of the row would be seen in the image.
            rows.push_back(std::string(width + 9, '*')); // longer than the width
            std::string text = header + "\n";
            for (const std::string& r : rows)
                text += r + "\n";
            all.push_back({text, width, rows});
        }
    return all;
}

TEST(PixviewImages, APngOrPbmItWritesReadsBackAsTheDrawingsPixelsAtEveryZoom)
{
    // Each combination writes an image with -o, then has pixview and pixdraw read that same file
    // back. The writing must succeed first, hence the ASSERT on its status.
    for (const drawing& dr : drawings())
        for (const char* kind : {"png", "pbm"})
            for (unsigned zoom : {1u, 3u}) {
                SCOPED_TRACE(testing::Message() << dr.text << kind << " zoom " << zoom);
                kit::temp_dir d;
                kit::write_file(d / "x.sbm", dr.text);
                const std::string image = std::string("x.") + kind;
                const kit::outcome o = pixview(d, {"-o", image, "-z", std::to_string(zoom), "x.sbm"});
                ASSERT_EQ(o.status, 0) << o.err;
                // Writing an image is silent: with -o no view goes to the output.
                EXPECT_EQ(o.out + o.err, "");
                V zoomed;
                // The expectation cuts or pads each row to the drawing's width first and enlarges
                // afterwards, each pixel zoom times across and each row zoom times down. A drawing
                // of width 9 with its 6 rows becomes 27 x 18 at zoom 3.
                for (const std::string& r : dr.rows) {
                    std::string row;
                    for (std::uint64_t x = 0; x < dr.width; ++x)
                        row += std::string(zoom, x < r.size() ? r[x] : '.');
                    for (unsigned i = 0; i < zoom; ++i)
                        zoomed.push_back(row);
                }
                // The image carries no hot spot, so the view says "no hot spot" even for the
                // drawings that have one.
                const kit::outcome back = pixview(d, {image});
                EXPECT_EQ(back.status, 0) << back.err;
                EXPECT_EQ(back.out, ascii_view(image + ": " + std::to_string(dr.width * zoom) + " x " +
                                                   std::to_string(zoomed.size()) + ", no hot spot",
                                               dr.width * zoom, zoomed));
                // pixdraw makes the same pixels of it a drawing again.
                const kit::outcome drawn = kit::run(kit::in(d.path(), "pixdraw", {image}));
                EXPECT_EQ(drawn.status, 0) << drawn.err;
                // Despite its name this begins with the header line pixdraw writes: dots over the
                // full width, with no hot spot in them. The pixel rows follow.
                std::string rows = std::string(dr.width * zoom, '.') + "\n";
                for (const std::string& r : zoomed) {
                    for (char c : r)
                        rows += c == '*' ? '*' : '.';
                    rows += '\n';
                }
                EXPECT_EQ(drawn.out, rows);
            }
}

#ifndef _WIN32
// netpbm reads the PNG and PBM files too, as the PBM text of the same pixels.
TEST(PixviewImages, AnotherReaderOfTheFieldSeesTheSamePixels)
{
    const std::string pngtopnm = kit::in_path("pngtopnm"), pnmtoplainpnm = kit::in_path("pnmtoplainpnm");
    if (pngtopnm.empty() || pnmtoplainpnm.empty())
        GTEST_SKIP() << "netpbm's pngtopnm and pnmtoplainpnm are missing (Debian: netpbm)";
    kit::temp_dir d;
    // Width 9 puts a single pixel into each row's second byte, so the reader must find the row's
    // end among padding bits. A short row, an empty one and a full one are included.
    kit::write_file(d / "x.sbm", "3 0......\n*.*.*.**.\n.*\n\n*********\n");
    const std::string plain = "P1\n9 4\n1 0 1 0 1 0 1 1 0\n0 1 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0\n1 1 1 1 1 1 1 1 1\n";
    ASSERT_EQ(pixview(d, {"-o", "x.png", "x.sbm"}).status, 0);
    ASSERT_EQ(pixview(d, {"-o", "x.pbm", "x.sbm"}).status, 0);
    // Without white space: netpbm writes the plain form's bits without it, or with it.
    std::string bits;
    // The header loses its white space too: "P1\n9 4\n" becomes "P194", followed by the 36 bits.
    // The tr in the pipe below does the same to netpbm's output, so the two compare as plain
    // strings.
    for (char c : plain)
        if (c != ' ' && c != '\n')
            bits += c;
    for (const char* from : {"pngtopnm x.png", "cat x.pbm"}) {
        // The shell reports the status of the last command of the pipe, which is tr. A reader
        // failing earlier shows up in the comparison of the bits.
        const kit::outcome o =
            kit::run(kit::in(d.path(), "/bin/sh", {"-c", std::string(from) + " | " + pnmtoplainpnm + " | tr -d ' \\n'"}));
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, bits) << from;
    }
}
#endif

TEST(PixviewImages, TheImageIsWrittenWholeOrNotAtAll)
{
    kit::temp_dir d;
    kit::write_file(d / "x.sbm", arrow_sbm);
    kit::write_file(d / "empty.sbm", "\n");
    // The length is given because the bytes hold zeros, at which a plain C string would end. The
    // 18 bytes are the 8 of the signature, the chunk's length and type, and 2 of the 13 bytes of
    // data the chunk announces.
    kit::write_file(d / "cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18));
    kit::write_file(d / "old.png", "the previous image\n");
    // An empty err means that the wording is left open and only the file's name at the start of
    // the message is checked.
    struct failing {
        V args;
        std::string err;
    } cases[] = {
        {{"-o", "nowhere/x.png", "x.sbm"}, "can't open nowhere/x.png for output\n"},
        {{"-o", "old.png", "missing.sbm"}, "can't open missing.sbm\n"},
        {{"-o", "old.png", "empty.sbm"}, "can't write empty.sbm as old.png: an image without pixels cannot be a PNG\n"},
        {{"-o", "old.png", "cut.png"}, ""},
    };
    // Every case must leave old.png as it was, whether the input is missing, empty or damaged.
    // This holds only if the output is not touched before the image is complete.
    for (const failing& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        const kit::outcome o = pixview(d, c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        if (!c.err.empty()) {
            EXPECT_EQ(o.err, c.err);
        } else {
            EXPECT_EQ(o.err.rfind("cut.png: ", 0), 0u) << o.err;
        }
        EXPECT_EQ(kit::read_file(d / "old.png"), "the previous image\n");
        // A missing folder in the output's path is an error; pixview must not create it.
        EXPECT_FALSE(fs::exists(d / "nowhere"));
    }
    // An empty drawing is an empty PBM all the same.
    EXPECT_EQ(pixview(d, {"-o", "e.pbm", "empty.sbm"}).status, 0);
    // The header alone is the whole file, as there are no pixels to follow it. The same drawing
    // was refused as a PNG above.
    EXPECT_EQ(kit::read_file(d / "e.pbm"), "P4\n0 0\n");
    // Nothing else stays in the folder.
    V names;
    for (const auto& e : fs::directory_iterator(d.path()))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison. A
    // temporary file left by one of the failed runs would appear here as an extra name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (V{"cut.png", "e.pbm", "empty.sbm", "old.png", "x.sbm"}));
}

TEST(PixviewCheck, EachMistakeIsFoundOnItsLineAndACleanDrawingHasNone)
{
    // The long rows show how padding is worked out. Width 9 takes 2 bytes, so columns 10-16 are
    // padding; width 17 takes 3 bytes, up to column 24, or two 16-bit words, up to 32. Width 8
    // fills its byte, so only the word form has padding, and width 16 fills both, so no padding is
    // mentioned. The name matters too: a missing hot spot is a finding for .csr in either case of
    // letters, but not for .sbm.
    struct check_case {
        const char* name;
        std::string text;
        std::string findings; // @ is the file's name
    } cases[] = {
        {"clean.csr", "3 1.....\n*...*\n.*\n*...\n", ""},
        {"clean.sbm", "........\n* * * *\n\n", ""},
        {"star.sbm", "*..*\n*..*\n", "@:1: the header line holds '*': it is read as the header, not as a row\n"},
        {"empty.sbm", "\n\n", "@:1: the header line is empty: the bitmap is 0 pixels wide\n"},
        {"nohot.CSR", "....\n*..*\n",
         "@:1: a cursor without a hot spot: the header line does not begin with the hot spot \"X Y\"\n"},
        {"outside.csr", "5 0.\n*\n", "@:1: the hot spot 5 0 lies outside the 4 x 1 bitmap\n"},
        {"below.sbm", "0 2.\n*\n*\n", "@:1: the hot spot 0 2 lies outside the 4 x 2 bitmap\n"},
        {"negative.sbm", "-1 0\n*\n", "@:1: the hot spot -1 0 lies outside the 4 x 1 bitmap\n"},
        {"long9.sbm", ".........\n*.......*****************\n",
         "@:2: a row of 25 characters, longer than the width 9: columns 10-25 are no pixels; a '*' in columns 10-16 "
         "sets a bit of the padding of the row's last byte\n"},
        {"long17.sbm", ".................\n" + std::string(34, '*') + "\n",
         "@:2: a row of 34 characters, longer than the width 17: columns 18-34 are no pixels; a '*' in columns 18-24 "
         "sets a bit of the padding of the row's last byte (columns 18-32 of its last word with pixsrc -i)\n"},
        {"long8.sbm", "........\n" + std::string(9, '*') + "\n",
         "@:2: a row of 9 characters, longer than the width 8: column 9 is no pixels; a '*' in column 9 sets a bit "
         "of the padding of the row's last word with pixsrc -i\n"},
        {"long16.sbm", "................\n" + std::string(20, '.') + "\n",
         "@:2: a row of 20 characters, longer than the width 16: columns 17-20 are no pixels\n"},
        {"odd.sbm", "......\n*.o*\n\n**\t*\x01x\n",
         "@:2: column 3: 'o' is no '*', '.' or blank: it is taken as a clear pixel\n"
         "@:4: column 5: '\\x01' and 1 more characters of the row are no '*', '.' or blank: they are taken as clear "
         "pixels\n"},
        {"wide.sbm", std::string(1025, '.') + "\n*\n",
         "@:1: the bitmap is 1025 pixels wide, more than the 1024 the DOS program takes\n"},
        {"line.sbm", "........\n" + std::string(2048, '.') + "\n",
         "@:2: the line's 2048 characters are more than the 2047 the DOS program reads\n"
         "@:2: a row of 2048 characters, longer than the width 8: columns 9-2048 are no pixels; a '*' in columns "
         "9-16 sets a bit of the padding of the row's last word with pixsrc -i\n"},
    };
    kit::temp_dir d;
    V all;
    std::string every;
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::write_file(d / c.name, c.text);
        std::string findings = c.findings;
        // Each search starts from the beginning again, so a case's name must not hold '@' itself,
        // or the loop would not end. Findings of several lines, as for odd.sbm, have one '@' on
        // each.
        for (std::size_t at; (at = findings.find('@')) != std::string::npos;)
            findings.replace(at, 1, c.name);
        const kit::outcome o = pixview(d, {"--check", c.name});
        // Findings go to the error stream and make the status 1; without any, the run is silent
        // and ends with 0.
        EXPECT_EQ(o.status, findings.empty() ? 0 : 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, findings);
        all.push_back(c.name);
        // Names and findings are collected in the same order, because the run over all files below
        // must report them in the order of its arguments. The drawings stay in the folder for that
        // run.
        every += findings;
    }
    // All at once: every finding of each in turn, and the images beside them have none.
    kit::write_file(d / "x.pbm", "P1\n2 1\n1 0\n");
    all.push_back("x.pbm");
    // The option has to come before the names, so the arguments are put together in place.
    const kit::outcome o = pixview(d, [&] {
        V args = {"--check"};
        args.insert(args.end(), all.begin(), all.end());
        return args;
    }());
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, every);
}

TEST(PixviewErrors, AFileThatCannotBeReadIsNamedAndTheOthersStillShown)
{
    kit::temp_dir d;
    kit::write_file(d / "a.sbm", "..\n*\n");
    kit::write_file(d / "cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02", 20));
    // The two unreadable files come first, so the view of a.sbm proves that the run went on after
    // them. It begins without an empty line, as no view was printed before it.
    const kit::outcome o = pixview(d, {"cut.png", "missing.sbm", "a.sbm"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "a.sbm: 2 x 1, no hot spot\n#.\n");
    const V err = kit::lines(o.err);
    // An ASSERT, as the lines below index err[0] and err[1].
    ASSERT_EQ(err.size(), 2u) << o.err;
    EXPECT_EQ(err[0].rfind("cut.png: ", 0), 0u) << err[0];
    EXPECT_EQ(err[1], "can't open missing.sbm");
}

TEST(PixviewErrors, AWrongCommandLineIsRefusedWithTheReason)
{
    const std::string usage = "usage: pixview [--check] [-o OUT.png|OUT.pbm] [-z N] FILE...\n";
    // Two kinds of refusal: an unknown option, a missing value or a missing file is answered with
    // the usage, while a wrong value or combination gets its reason alone. For -z the cases lie
    // just outside the range, 0 and 1025, and "+2" shows that a sign is not accepted even before a
    // number in range.
    struct wrong {
        V args;
        std::string err;
    } cases[] = {
        {{}, usage},
        {{"--check"}, usage},
        {{"-q", "a.sbm"}, "pixview: unknown option -q\n" + usage},
        {{"-o"}, "pixview: -o needs a value\n" + usage},
        {{"-o", "x.gif", "a.sbm"}, "pixview: x.gif: the image must end in .png or .pbm\n"},
        {{"-o", "x.png", "a.sbm", "a.sbm"}, "pixview: -o writes the picture of one file, without --check\n"},
        {{"--check", "-o", "x.png", "a.sbm"}, "pixview: -o writes the picture of one file, without --check\n"},
        {{"-z", "2", "a.sbm"}, "pixview: -z scales the image that -o writes\n"},
        {{"-o", "x.png", "-z", "0", "a.sbm"}, "pixview: -z takes a whole number from 1 to 1024, not 0\n"},
        {{"-o", "x.png", "-z", "1025", "a.sbm"}, "pixview: -z takes a whole number from 1 to 1024, not 1025\n"},
        {{"-o", "x.png", "-z", "+2", "a.sbm"}, "pixview: -z takes a whole number from 1 to 1024, not +2\n"},
    };
    kit::temp_dir d;
    kit::write_file(d / "a.sbm", "..\n*\n");
    for (const wrong& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const kit::outcome o = pixview(d, c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.err);
        // The command line is judged before anything is written: even the cases that name x.png as
        // output leave none behind.
        EXPECT_FALSE(fs::exists(d / "x.png"));
    }
    // "--" ends the options: a file may begin with '-'.
    kit::write_file(d / "-a.sbm", "..\n*\n");
    EXPECT_EQ(pixview(d, {"--", "-a.sbm"}).out, "-a.sbm: 2 x 1, no hot spot\n#.\n");
}

#ifndef _WIN32
// The make fragment with DOSGEN_CHECK=1: pixview --check before pixsrc, its finding failing the
// step of that drawing; without it the same drawing converts as ever.
TEST(PixviewInBuilds, DosgenCheckFailsTheStepOfADrawingWithAFinding)
{
    // Unlike the optional tools elsewhere, a missing make fails this test and does not skip it.
    const std::string make = kit::in_path("make");
    ASSERT_FALSE(make.empty()) << "the make fragment needs GNU make";
    kit::temp_dir d;
    kit::write_file(d / "Makefile", "DOSGEN_BIN = " + kit::programs_for_builds() + "\ninclude " +
                                        (fs::path(DOSGEN_SOURCE_DIR) / "make/dosgen.mk").string() +
                                        "\nall: $(DOSGEN_BITMAP_C)\n");
    fs::create_directory(d / "bitmap");
    // The header is dots only, so the cursor has no hot spot: a finding for --check, but no
    // obstacle to the conversion.
    kit::write_file(d / "bitmap/pen.csr", "....\n*..*\n");
    const kit::outcome checked = kit::run(kit::in(d.path(), make, {"DOSGEN_CHECK=1"}));
    EXPECT_NE(checked.status, 0);
    EXPECT_NE(checked.err.find("bitmap/pen.csr:1: a cursor without a hot spot"), std::string::npos) << checked.err;
    // The check stands before pixsrc in the step, so a finding leaves no source behind. The next
    // run, without the check, therefore has something to make.
    EXPECT_FALSE(fs::exists(d / "bitmap/pen.c"));
    const kit::outcome unchecked = kit::run(kit::in(d.path(), make));
    EXPECT_EQ(unchecked.status, 0) << unchecked.err;
    EXPECT_TRUE(fs::exists(d / "bitmap/pen.c"));
    // Mended, it passes the check too (made again from scratch: the clock of the file system
    // may give the mended drawing the time of its source).
    kit::write_file(d / "bitmap/pen.csr", "0 0.\n*..*\n");
    fs::remove(d / "bitmap/pen.c");
    const kit::outcome mended = kit::run(kit::in(d.path(), make, {"DOSGEN_CHECK=1"}));
    EXPECT_EQ(mended.status, 0) << mended.err;
    // The command as make prints it proves that the check really ran, and not just that the
    // conversion succeeded.
    EXPECT_NE(mended.out.find("pixview --check 'bitmap/pen.csr'"), std::string::npos) << mended.out;
    EXPECT_NE(kit::read_file(d / "bitmap/pen.c").find("#define pen_hot_x 0"), std::string::npos);
}

// A screen that tmux holds: its lines, each cell's character with '<' and '>' around a cell in
// reverse video, read from what capture-pane -e gives (the characters and the SGR sequences
// before them).
V cells_of(const std::string& capture)
{
    V lines;
    std::string line;
    // Kept across line ends, as only an SGR sequence changes it: reverse video that goes on into
    // the next line needs no new sequence there.
    bool reverse = false;
    for (std::size_t i = 0; i < capture.size();) {
        const unsigned char c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            // A sequence is taken to end at the next 'm', so the capture must hold no other kind
            // of escape sequence beginning with '['.
            const std::size_t end = capture.find('m', i);
            const std::string params = capture.substr(i + 2, end - i - 2);
            std::size_t from = 0;
            // The parameters are split at ';': "1;7" gives "1", which is passed over, and "7",
            // which turns reverse on. An empty list, as in the short form of the reset, gives one
            // empty parameter and turns it off. For the last one semi is npos, and substr then
            // takes all that is left.
            for (;;) {
                const std::size_t semi = params.find(';', from);
                const std::string p = params.substr(from, semi - from);
                if (p == "7")
                    reverse = true;
                else if (p == "0" || p == "" || p == "27")
                    reverse = false;
                if (semi == std::string::npos)
                    break;
                from = semi + 1;
            }
            i = end + 1;
        } else {
            // The length of a UTF-8 character follows from its first byte: the half blocks begin
            // with 0xe2, below 0xf0, so 3 bytes are taken as one cell.
            std::size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
            line += reverse ? "<" + capture.substr(i, n) + ">" : capture.substr(i, n);
            i += n;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    // The unused rows at the bottom of the window are dropped, so expected screens end with their
    // last line of text. Empty lines in between stay.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// pixview run in a tmux window of 32 x 12 cells, under the tests' own terminal description and
// the locale given, and the window's screen once it has ended.
class tmux_window {
public:
    // An empty path means that tmux was not found; callers ask missing() before they use
    // screen_of.
    tmux_window() { tmux_ = kit::in_path("tmux"); }
    ~tmux_window()
    {
        // The socket's name is empty until screen_of is called, so a window never used starts
        // nothing here. The body runs before the members are destroyed, so the folder with the
        // socket still exists.
        if (!socket_.empty())
            kit::run(kit::in(dir_.path(), tmux_, {"-S", socket_, "kill-server"}));
    }
    bool missing() const { return tmux_.empty(); }
    const kit::temp_dir& dir() const { return dir_; }

    // Starts a detached session whose command runs pixview and then signals, waits for that
    // signal, captures the screen and ends the server. Failures are reported with EXPECT, so the
    // server is ended even after one.
    V screen_of(const std::string& term, const std::string& locale, const V& files)
    {
        // A server of its own for each screen: a new one on the socket of a server just killed
        // can meet that one still ending ("server exited unexpectedly").
        socket_ = (dir_ / ("s" + std::to_string(++screens_))).string();
        // Without the status line all 12 rows belong to pixview's output.
        kit::write_file(dir_ / "tmux.conf", "set -g default-terminal tmux-256color\nset -g status off\n");
        // TERM and the locale are set inside the window's command, because tmux gives its windows
        // a TERM of its own.
        std::string command = "env TERM=" + term + " LC_ALL=" + locale;
        for (const std::string& word : kit::emulator()) // a build for another processor
            command += " '" + word + "'";
        command += " '" + kit::program("pixview") + "'";
        for (const std::string& f : files)
            command += " '" + f + "'";
        // The semicolons let the signal go out even if pixview fails. The sleep keeps the window
        // open: a session whose command has ended closes, and there would be nothing left to
        // capture.
        command += "; '" + tmux_ + "' -S '" + socket_ + "' wait-for -S shown; sleep 60";
        // The tmux server itself always runs in UTF-8, whatever locale pixview is given, so that
        // block characters reach the screen and the capture unchanged.
        kit::command start = kit::in(dir_.path(), tmux_,
                                     {"-u", "-S", socket_, "-f", (dir_ / "tmux.conf").string(), "new-session", "-d", "-x",
                                      "32", "-y", "12", command},
                                     {"LC_ALL=C.UTF-8"});
        start.time_limit = std::chrono::seconds(20);
        const kit::outcome started = kit::run(start);
        EXPECT_EQ(started.status, 0) << started.err;
        kit::command wait = kit::in(dir_.path(), tmux_, {"-S", socket_, "wait-for", "shown"});
        wait.time_limit = std::chrono::seconds(30);
        EXPECT_EQ(kit::run(wait).status, 0) << "pixview did not end in tmux";
        const kit::outcome shown = kit::run(kit::in(dir_.path(), tmux_, {"-S", socket_, "capture-pane", "-e", "-p"},
                                                    {"LC_ALL=C.UTF-8"}));
        EXPECT_EQ(shown.status, 0) << shown.err;
        // Only after the capture, as this also ends the sleeping command with its window.
        kit::run(kit::in(dir_.path(), tmux_, {"-S", socket_, "kill-server"}));
        return cells_of(shown.out);
    }

private:
    kit::temp_dir dir_;
    std::string tmux_, socket_;
    int screens_ = 0;
};

TEST(PixviewTerminal, ARealTerminalShowsTheHotSpotInReverseVideoAndCutsWhatIsTooWide)
{
    tmux_window w;
    if (w.missing())
        GTEST_SKIP() << "tmux is missing (Debian: tmux)";
    kit::write_file(w.dir() / "arrow.sbm", arrow_sbm);
    // The drawing is 40 pixels wide, 8 more than the window. Its first row is set throughout and
    // its second only in column 0.
    kit::write_file(w.dir() / "w.sbm", "1 0" + std::string(37, '.') + "\n" + std::string(40, '*') + "\n*\n");
    const std::string top = "\u2580", full = "\u2588", low = "\u2584";
    auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i)
            r += s;
        return r;
    };
    // tmux leaves out blanks at a line's end, so in UTF-8 the arrow's clear last row is an empty
    // string, followed by the empty line between the views. In w.sbm column 0 is set in both rows
    // and gives a full block, column 1 is the hot spot, and 30 more cells fill the 32 columns. The
    // screens in the C locale have 11 lines, which with the cursor's line just fill the window; a
    // longer one would scroll its top away.
    struct view_case {
        const char* term;
        const char* locale;
        V screen;
    } cases[] = {
        {"tmux-256color", "C.UTF-8",
         {"arrow.sbm: 20 x 5, hot spot 9 2", "        " + low + full + low, repeat(top, 9) + "<" + full + ">" + repeat(top, 9),
          "", "", "w.sbm: 40 x 2, hot spot 1 0", full + "<" + top + ">" + repeat(top, 30), "(cut: 32 of 40 columns)"}},
        {"tmux-256color", "C",
         {"arrow.sbm: 20 x 5, hot spot 9 2", ".........#..........", "........###.........",
          "#########<#>#########.", ".........#..........", "....................", "",
          "w.sbm: 40 x 2, hot spot 1 0", "#<#>" + std::string(30, '#'), "#" + std::string(31, '.'),
          "(cut: 32 of 40 columns)"}},
        // A terminal whose description has no reverse video, and whose last column moves the
        // cursor on: the hot spot's character, one column less.
        {"dumb", "C",
         {"arrow.sbm: 20 x 5, hot spot 9 2", ".........#..........", "........###.........",
          "#########+#########.", ".........#..........", "....................", "",
          "w.sbm: 40 x 2, hot spot 1 0", "#+" + std::string(29, '#'), "#" + std::string(30, '.'),
          "(cut: 31 of 40 columns)"}},
    };
    // One tmux_window serves all cases, since screen_of starts a fresh server each time; the two
    // drawings stay in its folder.
    for (const view_case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + c.locale);
        EXPECT_EQ(w.screen_of(c.term, c.locale, {"arrow.sbm", "w.sbm"}), c.screen);
    }
}
#endif

} // namespace
