// pixsrc: the text drawing of a bitmap turned into bitmap/<name>.c.
#include "harness.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#endif

namespace fs = std::filesystem;

namespace {

using kit::read_file;
using kit::write_file;
using kit::arrow_sbm;
using V = std::vector<std::string>;

// What the worked example converts to without options...
const std::string arrow_c = "/* bitmap */\n"
                            "#define arrow_hot_x 9\n"
                            "#define arrow_hot_y 2\n"
                            "static unsigned char arrow_bits[] = {\n"
                            "  0x00,0x40,0x00,\n"
                            "  0x00,0xe0,0x00,\n"
                            "  0xff,0xff,0xe0,\n"
                            "  0x00,0x40,0x00,\n"
                            "  0x00,0x00,0x00,\n"
                            "  };\n"
                            "#define arrow_width 20\n"
                            "#define arrow_height 5\n";

// ... and with -i -s.
const std::string arrow_is_c = "/* bitmap */\n"
                               "#define arrow_hot_x 9\n"
                               "#define arrow_hot_y 2\n"
                               "#ifdef EXTERN_BITMAP_DECL\n"
                               "extern unsigned arrow_bits[];\n"
                               "#else\n"
                               "unsigned arrow_bits[] = {\n"
                               "  0x0040,0x0000,\n"
                               "  0x00e0,0x0000,\n"
                               "  0xffff,0xe000,\n"
                               "  0x0040,0x0000,\n"
                               "  0x0000,0x0000,\n"
                               "  };\n"
                               "#endif\n"
                               "#define arrow_width 20\n"
                               "#define arrow_height 5\n";

// text with every "arrow" replaced by name.
std::string renamed(std::string text, const std::string& name)
{
    for (auto at = text.find("arrow"); at != std::string::npos; at = text.find("arrow", at + name.size()))
        text.replace(at, 5, name);
    return text;
}

// The row lines of a generated file: those between the array line and "  };".
V rows_of(const std::string& text)
{
    V all = kit::lines(text), rows;
    auto it = std::find_if(all.begin(), all.end(), [](const std::string& l) { return l.find("_bits[] = {") != std::string::npos; });
    if (it == all.end())
        return {"(no array line)"};
    for (++it; it != all.end() && *it != "  };"; ++it)
        rows.push_back(*it);
    return rows;
}

// Every test runs in a fresh folder that holds an empty bitmap/.
class Pixsrc : public ::testing::Test {
protected:
    Pixsrc() { fs::create_directories(dir / "bitmap"); }

    kit::outcome run(const V& args, std::optional<std::string> input = std::nullopt,
                     const std::string& program = "pixsrc")
    {
        kit::command c = kit::in(dir.path(), program, args);
        c.input = std::move(input);
        return kit::run(c);
    }

    // Converts drawing from x.sbm with the options and returns bitmap/x.c.
    std::string convert(const std::string& drawing, V options = {}, const std::string& program = "pixsrc")
    {
        write_file(dir / "x.sbm", drawing);
        fs::remove(dir / "bitmap/x.c");
        options.push_back("x.sbm");
        kit::outcome o = run(options, std::nullopt, program);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, "");
        return fs::exists(dir / "bitmap/x.c") ? read_file(dir / "bitmap/x.c") : "(no output)";
    }

    // The names in bitmap/.
    V outputs() const
    {
        V names;
        for (const auto& e : fs::directory_iterator(dir / "bitmap"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    kit::temp_dir dir;
};

TEST_F(Pixsrc, WorkedExample)
{
    write_file(dir / "bitmap/ARROW.SBM", arrow_sbm);
    kit::outcome o = run({"bitmap/ARROW.SBM"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(outputs(), (V{"ARROW.SBM", "arrow.c"}));
    EXPECT_EQ(read_file(dir / "bitmap/arrow.c"), arrow_c);

    o = run({"-i", "-s", "bitmap/ARROW.SBM"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(read_file(dir / "bitmap/arrow.c"), arrow_is_c);
}

TEST_F(Pixsrc, FourOptionCombinations)
{
    const std::string hot = "/* bitmap */\n#define arrow_hot_x 9\n#define arrow_hot_y 2\n";
    const std::string byte_rows = "  0x00,0x40,0x00,\n  0x00,0xe0,0x00,\n  0xff,0xff,0xe0,\n"
                                  "  0x00,0x40,0x00,\n  0x00,0x00,0x00,\n  };\n";
    const std::string word_rows = "  0x0040,0x0000,\n  0x00e0,0x0000,\n  0xffff,0xe000,\n"
                                  "  0x0040,0x0000,\n  0x0000,0x0000,\n  };\n";
    const std::string size = "#define arrow_width 20\n#define arrow_height 5\n";
    const std::string plain_bytes = hot + "static unsigned char arrow_bits[] = {\n" + byte_rows + size;
    const std::string plain_words = hot + "static unsigned arrow_bits[] = {\n" + word_rows + size;
    const std::string shared_bytes = hot + "#ifdef EXTERN_BITMAP_DECL\nextern unsigned char arrow_bits[];\n#else\n"
                                     "unsigned char arrow_bits[] = {\n" + byte_rows + "#endif\n" + size;
    const std::string shared_words = hot + "#ifdef EXTERN_BITMAP_DECL\nextern unsigned arrow_bits[];\n#else\n"
                                     "unsigned arrow_bits[] = {\n" + word_rows + "#endif\n" + size;
    ASSERT_EQ(plain_bytes, arrow_c);
    ASSERT_EQ(shared_words, arrow_is_c);

    struct {
        V options;
        std::string want;
    } cases[] = {
        {{}, plain_bytes},
        {{"-i"}, plain_words},
        {{"-s"}, shared_bytes},
        {{"-i", "-s"}, shared_words},
        {{"-s", "-i"}, shared_words},                // any order
        {{"-i", "-i", "-s", "-i", "-s"}, shared_words}, // repeats change nothing
        {{"-s", "-s"}, shared_bytes},
    };
    write_file(dir / "arrow.sbm", arrow_sbm);
    for (const auto& c : cases) {
        V args = c.options;
        args.push_back("arrow.sbm");
        kit::outcome o = run(args);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(read_file(dir / "bitmap/arrow.c"), c.want) << ::testing::PrintToString(c.options);
    }
}

TEST_F(Pixsrc, StandardInputIsConvertedUnderTheNameBitmap)
{
    kit::outcome o = run({}, arrow_sbm);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(outputs(), V{"bitmap.c"});
    EXPECT_EQ(read_file(dir / "bitmap/bitmap.c"), renamed(arrow_c, "bitmap"));

    o = run({"-s", "-i"}, arrow_sbm);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(read_file(dir / "bitmap/bitmap.c"), renamed(arrow_is_c, "bitmap"));
}

TEST_F(Pixsrc, ArgumentsAfterTheInputFileAreNeverOptions)
{
    write_file(dir / "arrow.sbm", arrow_sbm);
    write_file(dir / "x.sbm", arrow_sbm);
    const std::string long_name(200, 'n');
    struct {
        V args;
        std::string name; // the bitmap name: bitmap/<name>.c and <name>_bits, byte form
    } cases[] = {
        {{"x.sbm", "Big_One"}, "Big_One"},            // a given name keeps its case
        {{"x.sbm", "name", "-i", "extra"}, "name"},   // further arguments are ignored
        {{"x.sbm", long_name}, long_name},            // no limit on a name's length
    };
    for (const auto& c : cases) {
        kit::outcome o = run(c.args);
        EXPECT_EQ(o.status, 0) << o.err;
        const fs::path out = dir.path() / "bitmap" / kit::u8path(c.name + ".c");
        ASSERT_TRUE(fs::exists(out)) << out;
        EXPECT_EQ(read_file(out), renamed(arrow_c, c.name)) << ::testing::PrintToString(c.args);
        fs::remove(out);
    }
}

TEST_F(Pixsrc, ArgumentsAfterTheInputFileAreNeverOptionsWordForm)
{
    // "-i arrow.sbm -s": -s is only the name, which makes no C name: refused, not the shared
    // form.
    write_file(dir / "arrow.sbm", arrow_sbm);
    const kit::outcome o = run({"-i", "arrow.sbm", "-s"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "pixsrc: \"-s\" makes no C name: rename the drawing or give a name\n");
    EXPECT_EQ(outputs(), V{});
}

TEST_F(Pixsrc, NamesThatMakeNoCIdentifiersAreRefused)
{
    // The bitmap name is the prefix of C identifiers: one that is not ASCII letters, digits and
    // '_' (not a digit first), derived or given, would give a source that does not compile, or
    // lines that a file's name writes. The run is refused with the name as the message shows it,
    // and nothing is created.
    write_file(dir / "x.sbm", arrow_sbm);
    struct {
        std::string input; // created below the test folder
        V more;            // the arguments after it
        std::string shown; // the name as the message gives it
    } cases[] = {
        {"my-arrow.sbm", {}, "my-arrow"},
        {"9lives.sbm", {}, "9lives"},
#ifndef _WIN32
        {"C:ARROW.SBM", {}, "c:arrow"}, // a drive prefix stays part of the name
#endif
        {"\xc3\x84XY\xc3\xa9.sbm", {}, "\xc3\x84xy\xc3\xa9"}, // only A-Z are lower-cased
        {"x.sbm", {"-i"}, "-i"},         // -i is the name, not an option
        {"x.sbm", {"Big.One"}, "Big.One"},
        {"x.sbm", {""}, ""},
        {"x.sbm", {"x\n#define main nothing\ny"}, "x\\n#define main nothing\\ny"},
        {"x.sbm", {"tab\there"}, "tab\\there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + (c.more.empty() ? "" : " " + c.more[0]));
        write_file(dir.path() / kit::u8path(c.input), arrow_sbm);
        V args = {c.input};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const kit::outcome o = run(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "pixsrc: \"" + c.shown + "\" makes no C name: rename the drawing or give a name\n");
        EXPECT_EQ(outputs(), V{});
    }
}

TEST_F(Pixsrc, DerivedNames)
{
    struct {
        std::string input; // the input file, created below the test folder
        std::string name;
    } cases[] = {
#ifdef _WIN32
        {"sub\\SRC\\ARROW.V2.SBM", "arrow"},
#else
        {"C:\\SRC\\ARROW.V2.SBM", "arrow"}, // one file whose name holds backslashes on this host
#endif
        {"bitmap/ARROW.SBM", "arrow"},
        {"sub/bitmap\\Hand.Csr", "hand"},
        {"sub/dir.x/NoDot", "nodot"},       // no dot: the whole last component
        {"sub/Mixed_Case_9.sbm", "mixed_case_9"},
    };
    for (const auto& c : cases) {
        fs::create_directories((dir.path() / kit::u8path(c.input)).parent_path());
        write_file(dir.path() / kit::u8path(c.input), arrow_sbm);
        kit::outcome o = run({c.input});
        EXPECT_EQ(o.status, 0) << o.err;
        const fs::path out = dir.path() / "bitmap" / kit::u8path(c.name + ".c");
        ASSERT_TRUE(fs::exists(out)) << c.input;
        EXPECT_EQ(read_file(out), renamed(arrow_c, c.name)) << c.input;
        fs::remove(out);
        fs::remove(dir.path() / kit::u8path(c.input));
    }
    EXPECT_EQ(outputs(), V{});
}

TEST_F(Pixsrc, HeaderLineGivesHotSpotAndWidth)
{
    struct {
        std::string header; // without its line feed
        std::string hot;    // "" for no hot-spot lines, else "x y"
        int width;
    } cases[] = {
        {"................", "", 16},
        {"12.............", "", 15},          // one number only
        {"-1 +3...", "-1 3", 8},              // signs
        {"3 45......", "3 45", 10},           // digits after the second number join it
        {"3 4", "3 4", 3},
        {" \t 7 \t  -8xx", "7 -8", 12},       // white space before and between
        {"1 2 3", "1 2", 5},
        {"x 1 2", "", 5},                     // must begin with the numbers
        {"1,2..", "", 5},
        {"+0 -0", "0 0", 5},
        {"40000 -40000", "-25536 25536", 12}, // the target's 16-bit ints
        {"", "", 0},
    };
    for (const auto& c : cases) {
        std::string hot;
        if (!c.hot.empty()) {
            const auto sp = c.hot.find(' ');
            hot = "#define x_hot_x " + c.hot.substr(0, sp) + "\n#define x_hot_y " + c.hot.substr(sp + 1) + "\n";
        }
        // Only the header line: the array is empty and the height 0.
        EXPECT_EQ(convert(c.header + "\n"), "/* bitmap */\n" + hot + "static unsigned char x_bits[] = {\n  };\n"
                                             "#define x_width " + std::to_string(c.width) + "\n#define x_height 0\n")
            << "header: " << c.header;
    }
}

TEST_F(Pixsrc, HeaderLineWithoutLineFeedOrWithNul)
{
    // A header line without a line feed (the whole input) counts whole.
    EXPECT_EQ(convert("9 2...."), "/* bitmap */\n#define x_hot_x 9\n#define x_hot_y 2\n"
                                  "static unsigned char x_bits[] = {\n  };\n#define x_width 7\n#define x_height 0\n");
    // The line's text ends at a NUL: here "1 2", without a line feed.
    EXPECT_EQ(convert(std::string("1 2\0....\n*\n", 11)),
              "/* bitmap */\n#define x_hot_x 1\n#define x_hot_y 2\n"
              "static unsigned char x_bits[] = {\n  0x80,\n  };\n#define x_width 3\n#define x_height 1\n");
    // A header line beginning with NUL is a header of width 0, not the end of the rows.
    EXPECT_EQ(convert(std::string("\0" "9 2...\n**\n", 11)),
              "/* bitmap */\nstatic unsigned char x_bits[] = {\n  0xc0,\n  };\n#define x_width 0\n#define x_height 1\n");
}

TEST_F(Pixsrc, RowsShorterAndLongerThanTheWidth)
{
    struct {
        int width;
        std::string row;
        std::string bytes, words; // the row's line in either form, without its indentation
    } cases[] = {
        {8, "*********", "0xff,", "0xff80,"},       // the ninth pixel lands in the low half
        {5, "*******", "0xfe,", "0xfe00,"},
        {5, "*", "0x80,", "0x8000,"},
        {16, "*", "0x80,0x00,", "0x8000,"},           // shorter: the rest is clear
        {16, "", "0x00,0x00,", "0x0000,"},            // an empty line is a clear row
        {20, ".........*", "0x00,0x40,0x00,", "0x0040,0x0000,"},
        {17, "*...............*", "0x80,0x00,0x80,", "0x8000,0x8000,"},
        {24, "**.*....*.......*******.", "0xd0,0x80,0xfe,", "0xd080,0xfe00,"},
        {24, std::string(32, '*'), "0xff,0xff,0xff,", "0xffff,0xffff,"}, // byte 4 shows in the word
        {24, std::string(40, '*'), "0xff,0xff,0xff,", "0xffff,0xffff,"},
        {8, "abc .+#\t", "0x00,", "0x0000,"},         // only '*' sets a pixel
        {8, "*\r*\r", "0xc0,", "0xc000,"},            // carriage returns vanish wherever they stand
        {0, "**", "0xc0,", "0xc000,"},                // width 0: the row's first byte, first word
        {0, "", "0x00,", "0x0000,"},
    };
    for (const auto& c : cases) {
        const std::string drawing = std::string(static_cast<std::size_t>(c.width), '.') + "\n" + c.row + "\n";
        EXPECT_EQ(rows_of(convert(drawing)), V{"  " + c.bytes}) << c.width << " " << c.row;
        EXPECT_EQ(rows_of(convert(drawing, {"-i"})), V{"  " + c.words}) << c.width << " " << c.row;
    }
}

TEST_F(Pixsrc, WideRowsAreHandledWhole)
{
    // Beyond 1024 pixels and beyond 2047 characters a line is still one row.
    auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i)
            r += s;
        return r;
    };
    std::string row(1100, '.');
    row.front() = row.back() = '*'; // pixels 0 and 1099: 0x80 in byte 0, 0x10 in byte 137
    std::string text = convert(std::string(1100, '.') + "\n" + row + "\n");
    EXPECT_EQ(rows_of(text), V{"  0x80," + repeat("0x00,", 136) + "0x10,"});
    EXPECT_NE(text.find("#define x_width 1100\n"), std::string::npos);
    EXPECT_EQ(rows_of(convert(std::string(1100, '.') + "\n" + row + "\n", {"-i"})),
              V{"  0x8000," + repeat("0x0000,", 67) + "0x0010,"});

    const std::string stars(3000, '*');
    text = convert(std::string(3000, '.') + "\n" + stars + "\n" + stars + "\n");
    EXPECT_EQ(rows_of(text), V(2, "  " + repeat("0xff,", 375)));
    EXPECT_EQ(rows_of(convert(std::string(3000, '.') + "\n" + stars + "\n", {"-i"})),
              V{"  " + repeat("0xffff,", 187) + "0xff00,"}); // 375 bytes: the last word's low half is 0
}

TEST_F(Pixsrc, PortablePackingWritesTheSameText)
{
    // pixsrc_portable is pixsrc built as for a host without SSE2, packing in 64-bit words. Both
    // must write the same text for drawings that reach every corner of the packing: widths
    // round the 8 and 16 characters packed at once, characters one bit away from '*' (0x2a:
    // '+', '(', 'j', 0xaa) and others with the high bit set, a NUL at each place of the first
    // blocks and at the end of the width, rows shorter and longer than the width.
    const std::string alphabet = "****.... +(j\x80\xaa\xff\x01\t";
    std::mt19937 rng(7);
    for (int width : {1, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 48, 100, 1024}) {
        std::string drawing = std::string(static_cast<std::size_t>(width), '.') + "\n";
        std::vector<int> nul_at = {-1, width - 1, width, width + 1}; // -1: none
        for (int k = 1; k < 40; ++k)
            nul_at.push_back(k);
        for (int nul : nul_at) {
            for (int shorter : {0, 5, -9}) {
                const int length = std::max(1, width - shorter);
                std::string row;
                for (int k = 0; k < length; ++k)
                    row += alphabet[rng() % alphabet.size()];
                if (nul > 0 && nul < length)
                    row[static_cast<std::size_t>(nul)] = '\0';
                drawing += row + "\n";
            }
        }
        for (const V& options : {V{}, V{"-i"}}) {
            const std::string want = convert(drawing, options);
            EXPECT_EQ(convert(drawing, options, "pixsrc_portable"), want)
                << "width " << width << (options.empty() ? "" : " -i");
        }
    }
}

// The row lines a drawing's rows give, worked out pixel by pixel: pixel k is set when the k-th
// character of the row's text (up to its first NUL) is '*'; a row has n_bytes_in_line bytes (at
// least 1), or half as many words rounded up (at least 1).
V model_rows(int width, const V& rows, bool words)
{
    const std::size_t n_bytes = std::max<std::size_t>(1, (static_cast<std::size_t>(width) + 7) / 8);
    const std::size_t n_values = words ? (n_bytes + 1) / 2 : n_bytes;
    V lines;
    char value[16];
    for (const std::string& row : rows) {
        const std::string text = row.substr(0, row.find('\0'));
        std::string line = "  ";
        for (std::size_t v = 0; v < n_values; ++v) {
            const std::size_t bits = words ? 16 : 8;
            unsigned n = 0;
            for (std::size_t b = 0; b < bits; ++b) {
                const std::size_t k = v * bits + b;
                n = n << 1 | (k < text.size() && text[k] == '*');
            }
            std::snprintf(value, sizeof value, words ? "0x%04x," : "0x%02x,", n);
            line += value;
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(Pixsrc, RowsOfTheWidthAmongOthers)
{
    // Most rows of a drawing are as long as its width, and pixsrc takes runs of them straight
    // from its input buffer. Among them here: rows of other lengths, pairs of rows as long as
    // one (so that a line feed stands where the row's own would), NULs, carriage returns, tabs,
    // bytes above 0x7f, a long row, and at the end a row of the width that begins with NUL, or a Ctrl-Z inside
    // one; enough rows that runs reach the end of the buffer, at widths where the line feed
    // falls inside the last block packed and where it falls after it.
    std::mt19937 rng(11);
    for (int width : {7, 8, 15, 16, 17, 31, 32, 63, 64, 200}) {
        const auto w = static_cast<std::size_t>(width);
        auto usual = [&] {
            std::string row(w, '.');
            for (char& ch : row)
                ch = rng() % 2 ? '*' : '.';
            return row;
        };
        V rows; // as text mode reads them
        std::string drawing = std::string(w, '.') + "\n";
        auto add = [&](const std::string& row) {
            rows.push_back(row);
            drawing += row + "\n";
        };
        for (std::size_t n_chars = 0; rows.size() < 2'200'000 / (w + 1); ++n_chars) {
            for (int k = 0; k < 50; ++k)
                add(usual());
            const std::size_t at = n_chars % w;
            switch (n_chars % 8) {
            case 0: add(usual().substr(0, at)); break; // shorter
            case 1: add(usual() + usual().substr(0, n_chars % 40 + 1)); break; // longer
            case 2: add(usual()); break;
            case 3: add(""); break;
            case 4: add(usual() + std::string(w * 50, '*')); break;
            case 5: // two rows as long as one of the width with its line feed
                add(usual().substr(0, at));
                add(usual().substr(0, w - 1 - at));
                break;
            case 6: { // a carriage return, which text mode drops, in a line as long as one of the width
                const std::string row = usual().substr(0, w - 1);
                rows.push_back(row);
                drawing += row.substr(0, at) + "\r" + row.substr(at) + "\n";
                break;
            }
            case 7: { // a tab or a byte above 0x7f before a '*': clear pixels
                std::string row = usual();
                row[at] = n_chars % 16 == 7 ? '\t' : static_cast<char>(0x80 + n_chars / 16 % 128);
                if (at + 1 < w)
                    row[at + 1] = '*';
                add(row);
                break;
            }
            }
            if (n_chars % 8 == 2) { // a NUL, not first: that would end the rows
                drawing[drawing.size() - w + at % (w - 1)] = '\0';
                rows.back()[1 + at % (w - 1)] = '\0';
            }
        }
        if (width % 2 == 0) {
            drawing += '\0' + usual().substr(1) + "\n" + usual() + "\n"; // a line that begins with NUL ends the rows
        } else {
            const std::string row = usual().substr(0, w - 1);
            rows.push_back(row.substr(0, w / 2)); // the input ends at a Ctrl-Z, here in a line as long as one of the width
            drawing += row.substr(0, w / 2) + "\x1a" + row.substr(w / 2) + "\n" + usual() + "\n";
        }
        for (bool words : {false, true}) {
            const V want = model_rows(width, rows, words);
            for (const char* program : {"pixsrc", "pixsrc_portable"}) {
                const V got = rows_of(convert(drawing, words ? V{"-i"} : V{}, program));
                const std::string what = program + (" width " + std::to_string(width)) + (words ? " -i" : "");
                ASSERT_EQ(got.size(), want.size()) << what;
                const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
                EXPECT_TRUE(diff.first == got.end()) << what << ", row " << diff.first - got.begin() << ": "
                                                      << *diff.first << " for " << *diff.second;
            }
        }
    }
}

TEST_F(Pixsrc, EndOfTheRows)
{
    using namespace std::string_literals;
    struct {
        std::string drawing;
        V rows;
    } cases[] = {
        {"........\n", {}},
        {"........\n*\n\n", {"  0x80,", "  0x00,"}},            // a trailing empty line is a row
        {"........\n*\n**", {"  0x80,", "  0xc0,"}},            // a last row without a line feed
        {"........\n*\n\0**\n***\n"s, {"  0x80,"}},             // a line beginning with NUL ends them
        {"........\n*\n\0"s, {"  0x80,"}},
        {"........\n*\0**\n**\n"s, {"  0x80,", "  0xc0,"}},     // a NUL inside a row ends its text
        {"........\n\n\n", {"  0x00,", "  0x00,"}},
        {"........\n*\n\x1a**\n", {"  0x80,"}},                 // Ctrl-Z ends the input
    };
    for (const auto& c : cases) {
        const std::string text = convert(c.drawing);
        EXPECT_EQ(rows_of(text), c.rows) << ::testing::PrintToString(c.drawing);
        EXPECT_NE(text.find("#define x_height " + std::to_string(c.rows.size()) + "\n"), std::string::npos) << text;
    }
}

TEST_F(Pixsrc, DosTextInputConvertsLikeItsLineFeedTwin)
{
    std::string dos;
    for (char ch : arrow_sbm)
        dos += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    dos += "\x1a" "junk after the end\n***\n";
    write_file(dir / "ARROW.SBM", dos);
    EXPECT_EQ(run({"ARROW.SBM"}).status, 0);
    EXPECT_EQ(read_file(dir / "bitmap/arrow.c"), arrow_c);
    EXPECT_EQ(run({"-s", "-i"}, dos).status, 0);
    EXPECT_EQ(read_file(dir / "bitmap/bitmap.c"), renamed(arrow_is_c, "bitmap"));
}

TEST_F(Pixsrc, InputFailuresCreateNoOutput)
{
    write_file(dir / "arrow.sbm", arrow_sbm);
    write_file(dir / "empty.sbm", "");
    write_file(dir / "crs.sbm", "\r\r\r");
    fs::create_directory(dir / "adir");
    struct {
        V args;
        std::optional<std::string> input;
        std::string message;
    } cases[] = {
        {{"missing.sbm"}, {}, "can't open missing.sbm\n"},
        {{"-is", "arrow.sbm"}, {}, "can't open -is\n"},         // -is is a file name
        {{"-i", "-I"}, {}, "can't open -I\n"},                  // options are compared exactly
        {{"-s", "sub/../nowhere.sbm", "name"}, {}, "can't open sub/../nowhere.sbm\n"},
        {{"empty.sbm"}, {}, "empty input\n"},
        {{"crs.sbm"}, {}, "empty input\n"},                     // nothing but carriage returns
#ifdef _WIN32
        {{"adir"}, {}, "can't open adir\n"},                    // a directory opens as no file
#else
        {{"adir"}, {}, "empty input\n"},                        // a read failure before the first line
#endif
        {{}, "", "empty input\n"},
        {{"-i"}, "\x1a" "8 8\n***\n", "empty input\n"},
    };
    for (const auto& c : cases) {
        kit::outcome o = run(c.args, c.input);
        EXPECT_EQ(o.status, 1) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o.err, c.message);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(outputs(), V{}) << ::testing::PrintToString(c.args);
    }
}

TEST_F(Pixsrc, OutputFolderMissing)
{
    write_file(dir / "arrow.sbm", arrow_sbm);
    fs::remove_all(dir / "bitmap"); // no bitmap directory at all
    const kit::outcome o = run({"-i", "arrow.sbm", "BigOne"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "can't open bitmap/BigOne.c for output\n");
    EXPECT_FALSE(fs::exists(dir / "bitmap"));
}

#ifndef _WIN32
// A full device, a terminal that fails a read, and the memory of a child: POSIX only.
TEST_F(Pixsrc, WriteFailureOnTheWayEndsWithStatus255)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", dir / "bitmap/x.c");
    // A small output fails in the final close (the kit-wide failure table has that case); a
    // large one already in the writes on the way.
    const std::string big = std::string(1024, '.') + "\n" + [] {
        std::string rows;
        for (int i = 0; i < 4000; ++i)
            rows += std::string(static_cast<std::size_t>(i % 1024), '*') + "\n";
        return rows;
    }();
    for (const V& options : {V{}, V{"-i", "-s"}}) {
        write_file(dir / "x.sbm", big);
        V args = options;
        args.push_back("x.sbm");
        kit::outcome o = run(args);
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.err, "");
    }
}

TEST_F(Pixsrc, ReadErrorAfterTheHeaderCreatesNoOutput)
{
    // Standard input gives the header, one row and part of the next, then fails. The
    // kit-wide failure table has the same with a previous output, which stays; here there is
    // none, and none is made.
    kit::command c = kit::in(dir.path(), "pixsrc");
    c.input_then_error = arrow_sbm.substr(0, 42) + "***";
    const kit::outcome o = kit::run(c);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "can't read standard input\n");
    EXPECT_EQ(outputs(), V{});
}

// A drawing of 6 MiB, 1024 pixels wide (rows of 1025 bytes, the header too), its line ends
// CR LF where crlf.
std::string big_drawing(bool crlf = false)
{
    const std::string end = crlf ? "\r\n" : "\n";
    std::string row(1024, '.');
    for (std::size_t k = 0; k < row.size(); k += 5)
        row[k] = '*';
    std::string bytes = std::string(1024, '.') + end;
    while (bytes.size() < 6 << 20)
        bytes += row + end;
    return bytes;
}

// The bytes the disk holds of a file.
std::uintmax_t stored_bytes(const fs::path& p)
{
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_blocks) * 512 : 0;
}

TEST_F(Pixsrc, ADrawingCutShortWhileReadIsAReadError)
{
    // Another program cuts the drawing while pixsrc reads it (at its first write, with much of
    // the drawing still unread): by a few bytes, whose end then lies in a page that was there
    // before, or by megabytes, with plain or CR LF line ends, and with SIGBUS blocked by the
    // parent. Each is a read error: status 1, the message, and the previous output as it was.
    struct {
        const char* what;
        bool crlf;
        std::size_t short_by; // bytes cut off the end; 0: the drawing cut to 4 MiB
        bool block_sigbus;
    } cases[] = {
        {"512 bytes short", false, 512, false},
        {"3840 bytes short", false, 3840, false},
        {"CR LF, cut to 4 MiB", true, 0, false},
        {"SIGBUS blocked, cut to 4 MiB", false, 0, true},
        {"SIGBUS blocked, 512 bytes short", false, 512, true},
    };
    for (const auto& c : cases) {
        const std::string drawing = big_drawing(c.crlf);
        write_file(dir / "x.sbm", drawing);
        write_file(dir / "bitmap/x.c", "previous\n");
        kit::command cmd = kit::in(dir.path(), "pixsrc", {"x.sbm"});
        const fs::path input = dir / "x.sbm";
        const std::size_t keep = c.short_by ? drawing.size() - c.short_by : 4 << 20;
        cmd.at_first_write = [input, keep] { fs::resize_file(input, keep); };
        if (c.block_sigbus)
            cmd.blocked_signals = {SIGBUS};
        if (const auto why = kit::cannot_run(cmd))
            GTEST_SKIP() << *why;
        const kit::outcome o = kit::run(cmd);
        EXPECT_EQ(o.status, 1) << c.what;
        EXPECT_EQ(o.err, "can't read x.sbm\n") << c.what;
        EXPECT_EQ(outputs(), V{"x.c"}) << c.what;
        EXPECT_TRUE(read_file(dir / "bitmap/x.c") == "previous\n") << c.what;
    }
}

TEST_F(Pixsrc, SigbusFromOutsideEndsTheRun)
{
    // SIGBUS sent by another program in the middle of a big drawing ends the run as it would
    // end any program that does not catch it; the previous output stays.
    if (kit::sanitized)
        GTEST_SKIP() << "the sanitizer takes SIGBUS for a report of its own";
    write_file(dir / "x.sbm", big_drawing());
    write_file(dir / "bitmap/x.c", "previous\n");
    kit::command c = kit::in(dir.path(), "pixsrc", {"x.sbm"});
    c.signal_at_first_write = SIGBUS;
    if (const auto why = kit::cannot_run(c))
        GTEST_SKIP() << *why;
    EXPECT_EQ(kit::run(c).status, 128 + SIGBUS);
    EXPECT_TRUE(read_file(dir / "bitmap/x.c") == "previous\n");
}

TEST_F(Pixsrc, SparseDrawingsTakeNoRoom)
{
    // A drawing with holes (which read as NULs) takes next to nothing on the disk, and its
    // conversion may take no more: the holes stay holes, and nothing is preallocated for the
    // text beyond what the drawing takes. A row that runs on through a hole of 32 MiB; a
    // header and a hole of 48 MiB, whose first row begins with a NUL (no rows at all).
    struct {
        const char* what;
        std::string start;
        std::uintmax_t hole;
        std::string end;
        std::string c_text;
    } cases[] = {
        {"a row through a hole", "........\n*", 32 << 20, "\n",
         "/* bitmap */\nstatic unsigned char x_bits[] = {\n  0x80,\n  };\n#define x_width 8\n#define x_height 1\n"},
        {"a hole after the header", "........\n", 48 << 20, "",
         "/* bitmap */\nstatic unsigned char x_bits[] = {\n  };\n#define x_width 8\n#define x_height 0\n"},
    };
    // On a tmpfs as well, where a page read in place would be a page taken.
    std::vector<fs::path> folders = {dir.path()};
    struct statfs sf{};
    const bool tmpfs = ::statfs("/dev/shm", &sf) == 0 && sf.f_type == 0x01021994; // TMPFS_MAGIC
    const fs::path on_shm = fs::path("/dev/shm") / dir.path().filename();
    struct removed_at_end {
        fs::path p;
        ~removed_at_end() { fs::remove_all(p); }
    } shm{tmpfs ? on_shm : fs::path()};
    if (tmpfs) {
        fs::create_directories(on_shm / "bitmap");
        folders.push_back(on_shm);
    }
    for (const fs::path& folder : folders) {
        for (const auto& c : cases) {
            SCOPED_TRACE(folder.string() + ": " + c.what);
            const fs::path input = folder / "x.sbm";
            write_file(input, c.start);
            fs::resize_file(input, c.start.size() + c.hole);
            {
                std::ofstream f(input, std::ios::binary | std::ios::app);
                f << c.end;
            }
            const std::uintmax_t drawing_takes = stored_bytes(input);
            ASSERT_LT(drawing_takes, 1u << 20) << "the file system fills holes";
            std::uintmax_t temporary_takes = 0;
            kit::command cmd = kit::in(folder, "pixsrc", {"x.sbm"});
            cmd.at_first_write = [&] {
                for (const auto& e : fs::directory_iterator(folder / "bitmap"))
                    temporary_takes = std::max(temporary_takes, stored_bytes(e.path()));
            };
            if (const auto why = kit::cannot_run(cmd))
                GTEST_SKIP() << *why;
            const kit::outcome o = kit::run(cmd);
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(read_file(folder / "bitmap/x.c"), c.c_text);
            EXPECT_LE(temporary_takes, std::max<std::uintmax_t>(drawing_takes, 4096));
            EXPECT_EQ(stored_bytes(input), drawing_takes);
            fs::remove(input);
            fs::remove(folder / "bitmap/x.c");
        }
    }
    if (!tmpfs)
        GTEST_SKIP() << "no tmpfs at /dev/shm: the cases on one were left out";
}

TEST_F(Pixsrc, MemoryGrowsWithWidthNotHeight)
{
    // Two drawings of the same width, the second 16 times as tall (40 MB): the converter's
    // peak memory may not grow with it. The peak of a child counts what it inherited from
    // this process before it started the program, so the drawings are written row by row
    // and the output is never read in whole here.
    auto write_drawing = [this](int rows) {
        std::string row(1024, '.');
        for (std::size_t k = 0; k < row.size(); k += 3)
            row[k] = '*';
        std::ofstream f(dir / "x.sbm", std::ios::binary | std::ios::trunc);
        f << std::string(1024, '.') << '\n';
        for (int i = 0; i < rows; ++i)
            f << row << '\n';
        ASSERT_TRUE(f.flush());
    };
    auto peak_kb = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return u.ru_maxrss;
    };
    write_drawing(2500);
    ASSERT_EQ(run({"x.sbm"}).status, 0);
    const long small = peak_kb();
    write_drawing(40000);
    ASSERT_EQ(run({"x.sbm"}).status, 0);
    EXPECT_LT(peak_kb(), small + 8 * 1024) << "peak of the small run: " << small << " kB";

    // Every row is there: the rows of 128 bytes take 643 characters each ("0x%02x," 128 times
    // and ",\n  ").
    const std::string end = "};\n#define x_width 1024\n#define x_height 40000\n";
    const std::string start = "/* bitmap */\nstatic unsigned char x_bits[] = {\n  ";
    EXPECT_EQ(fs::file_size(dir / "bitmap/x.c"), start.size() + 40000u * 643 + end.size());
    std::ifstream out(dir / "bitmap/x.c", std::ios::binary);
    out.seekg(-static_cast<std::streamoff>(end.size()), std::ios::end);
    std::string tail(end.size(), '\0');
    out.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_EQ(tail, end);
}

#endif

} // namespace
