// Bad input across the kit: binary files, NUL bytes, stray carriage returns and Ctrl-Z, very
// long lines and names, numbers beyond 16 bits, empty and binary arguments. Each gives the
// result written here, ends by itself (every run has a time limit; keyprobe's dialogue has the
// terminal helper's) and never crashes.
#include "harness.h"

#include <gtest/gtest.h>
#include <random>
#ifndef _WIN32
#include "harness_posix.h"
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

using kit::read_file;
using kit::write_file;
using V = std::vector<std::string>;
using namespace std::string_literals;

// Runs a program of the kit in dir, ended if it takes longer than a minute (status 124).
kit::outcome run(const std::string& program, const fs::path& dir, const V& args = {},
                 std::optional<std::string> input = std::nullopt, const V& env = {})
{
    kit::command c = kit::in(dir, program, args, env);
    c.time_limit = std::chrono::minutes(1);
    c.input = std::move(input);
    return kit::run(c);
}

// ---- pixsrc ----------------------------------------------------------------------------------

// A generated bitmap file taken apart; ok is false when it does not have the generated form.
struct bitmap_file {
    bool ok = false;
    std::string hot;       // "x y", or "" without hot-spot lines
    long width = -1, height = -1;
    std::vector<V> rows;   // the values of each row line, as written
};

bitmap_file parse(const std::string& text, const std::string& name)
{
    bitmap_file b;
    const V lines = kit::lines(text);
    std::size_t i = 0;
    // The rest of the next line after prefix, if it begins with it.
    auto take = [&](const std::string& prefix, std::string& rest) {
        if (i >= lines.size() || lines[i].compare(0, prefix.size(), prefix) != 0)
            return false;
        rest = lines[i++].substr(prefix.size());
        return true;
    };
    std::string x, y, rest;
    if (!take("/* bitmap */", rest))
        return b;
    if (take("#define " + name + "_hot_x ", x)) {
        if (!take("#define " + name + "_hot_y ", y))
            return b;
        b.hot = x + " " + y;
    }
    if (!take("static unsigned char " + name + "_bits[] = {", rest))
        return b;
    for (; i < lines.size() && lines[i] != "  };"; ++i) {
        if (lines[i].compare(0, 2, "  ") != 0 || lines[i].back() != ',')
            return b;
        V values;
        for (std::size_t p = 2; p < lines[i].size();) {
            const std::size_t comma = lines[i].find(',', p);
            values.push_back(lines[i].substr(p, comma - p));
            p = comma + 1;
        }
        b.rows.push_back(values);
    }
    ++i; // "  };"
    std::string width, height;
    if (!take("#define " + name + "_width ", width) || !take("#define " + name + "_height ", height) ||
        i != lines.size())
        return b;
    b.width = std::stol(width);
    b.height = std::stol(height);
    b.ok = true;
    return b;
}

// The lines of a drawing as the converter reads them: carriage returns dropped, nothing from a
// Ctrl-Z on, each line's text up to its first NUL.
V text_lines(const std::string& bytes)
{
    std::string text;
    for (char c : bytes) {
        if (c == '\x1a')
            break;
        if (c != '\r')
            text += c;
    }
    V lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t nl = text.find('\n', start);
        nl = nl == std::string::npos ? text.size() : nl + 1;
        const std::string line = text.substr(start, nl - start);
        lines.push_back(line.substr(0, line.find('\0')));
        start = nl;
    }
    return lines;
}

// The byte values of one row of the drawing, "0x%02x" each, as many as the width asks for.
V byte_values(const std::string& row, long width)
{
    V values;
    for (long i = 0; i < std::max(1L, (width + 7) / 8); ++i) {
        unsigned b = 0;
        for (long bit = 0; bit < 8; ++bit)
            if (std::size_t(8 * i + bit) < row.size() && row[std::size_t(8 * i + bit)] == '*')
                b |= 0x80u >> bit;
        char s[8];
        std::snprintf(s, sizeof s, "0x%02x", b);
        values.push_back(s);
    }
    return values;
}

class BadDrawing : public ::testing::Test {
protected:
    BadDrawing() { fs::create_directory(dir / "bitmap"); }

    // Converts the drawing from x.sbm; bitmap/x.c taken apart.
    bitmap_file convert(const std::string& drawing)
    {
        write_file(dir / "x.sbm", drawing);
        fs::remove(dir / "bitmap/x.c");
        const kit::outcome o = run("pixsrc", dir.path(), {"x.sbm"});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        if (!fs::exists(dir / "bitmap/x.c"))
            return {};
        return parse(read_file(dir / "bitmap/x.c"), "x");
    }

    kit::temp_dir dir;
};

TEST_F(BadDrawing, BinaryFilesConvertAsTextModeReadsThem)
{
    // A Windows bitmap put where a drawing belongs (".bmp" is the custom drawings' extension),
    // and a megabyte of noise without the NUL and Ctrl-Z that would end it early. Whatever the
    // bytes, the header is the first line up to a NUL, each further line a row, up to a line
    // that begins with NUL or a Ctrl-Z; every '*' is a set pixel.
    std::string windows_bmp = "BM\x3e\0\0\0\0\0\0\0\x3e\0\0\0\x28\0\0\0\x08\0\0\0\x02\0\0\0\x01\0\x01\0"s;
    windows_bmp += std::string(24, '\0') + "\xff\xff\xff\0\0\0\0\0"s + "\x2a\x0a\x2a\x2a\0\0\0\0"s;
    std::mt19937 random(7);
    std::string noise;
    while (noise.size() < 1'000'000) {
        const char c = static_cast<char>(random() % 256);
        if (c != '\0' && c != '\x1a')
            noise += c;
    }
    for (const std::string& bytes : {windows_bmp, noise}) {
        const V lines = text_lines(bytes);
        ASSERT_FALSE(lines.empty());
        const long width = long(lines[0].size()) - (lines[0].back() == '\n');
        V rows;
        for (std::size_t i = 1; i < lines.size() && !lines[i].empty(); ++i)
            rows.push_back(lines[i]);

        const bitmap_file b = convert(bytes);
        ASSERT_TRUE(b.ok) << bytes.size();
        EXPECT_EQ(b.width, width);
        EXPECT_EQ(b.height, long(rows.size()));
        ASSERT_EQ(b.rows.size(), rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            ASSERT_EQ(b.rows[r], byte_values(rows[r], width)) << "row " << r;
    }
    EXPECT_GT(text_lines(noise).size(), 1000u); // the noise does give many rows
}

TEST_F(BadDrawing, StrayControlCharactersInTheDrawing)
{
    struct {
        std::string drawing;
        std::string hot;  // "x y" or "" for none
        long width;
        std::vector<V> rows;
    } cases[] = {
        // NUL: ends the text of a line; a line that begins with it ends the rows.
        {"\0\0\0"s, "", 0, {}},
        {"8 8\0 junk\n*\0*\n\0**\n**\n"s, "8 8", 3, {{"0x80"}}},
        // A lone CR vanishes where it stands, even inside a number.
        {"12\r34 5....\n*\r*\n", "1234 5", 10, {{"0xc0", "0x00"}}},
        // CR-only line ends (an old Macintosh file): one line, the header alone.
        {"8 8.....\r*\r**\r", "8 8", 11, {}},
        // Ctrl-Z in the middle ends the input, even in the header line (counted whole then).
        {"8 8\x1a....\n**\n", "8 8", 3, {}},
        {"........\n**\x1a**\n***\n", "", 8, {{"0xc0"}}},
        // Tabs, form feeds and other control characters are clear pixels like any non-'*'.
        {"\t\f\v\b\x1b\x7f..\n*\t*\x1b*\x7f*\n", "", 8, {{"0xaa"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.drawing));
        const bitmap_file b = convert(c.drawing);
        ASSERT_TRUE(b.ok);
        EXPECT_EQ(b.hot, c.hot);
        EXPECT_EQ(b.width, c.width);
        EXPECT_EQ(b.height, long(c.rows.size()));
        EXPECT_EQ(b.rows, c.rows);
    }
}

TEST_F(BadDrawing, EmptyInputsAndArguments)
{
    write_file(dir / "x.sbm", "1 2...\n*\n");
    struct {
        V args;
        std::optional<std::string> input;
        int status;
        std::string message;
        std::string output; // the file left in bitmap/, "" for none
    } cases[] = {
        {{""}, {}, 1, "can't open \n", ""},                 // an empty input file name
        {{"-i", ""}, {}, 1, "can't open \n", ""},
        {{"-s", "-i"}, "\r"s, 1, "empty input\n", ""},      // a lone CR is no line
        {{}, "\x1a\r\n*\n"s, 1, "empty input\n", ""},
        {{"x.sbm", ""}, {}, 1, "pixsrc: \"\" makes no C name: rename the drawing or give a name\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const kit::outcome o = run("pixsrc", dir.path(), c.args, c.input);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, c.message);
        V left;
        for (const auto& e : fs::directory_iterator(dir / "bitmap"))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, c.output.empty() ? V{} : V{c.output});
        fs::remove_all(dir / "bitmap");
        fs::create_directory(dir / "bitmap");
    }
}

TEST_F(BadDrawing, HugeHotSpotNumbersKeepTheirLow16Bits)
{
    // The hot spot is read as "%d" reads it and kept, as on the target, in a 16-bit int: the
    // low 16 bits of the number as written, whatever its size, on every host.
    struct {
        std::string numbers;
        std::string hot;
    } cases[] = {
        {"32767 -32768", "32767 -32768"},
        {"32768 -32769", "-32768 32767"},
        {"65543 -65536", "7 0"},
        {"2147483648 4294967297", "0 1"},
        {"-2147483649 -4294967296", "-1 0"},
        {"99999999999999999999 -99999999999999999999", "-1 1"},
        {"12345678901234567890123 -12345678901234567890123", "17611 -17611"},
        {"9223372036854775807 -9223372036854775808", "-1 0"},
        {"0000000000000000000000000000000012 +000000000000000000000000000000000034", "12 34"},
    };
    for (const auto& c : cases) {
        const bitmap_file b = convert(c.numbers + "....\n*\n");
        ASSERT_TRUE(b.ok) << c.numbers;
        EXPECT_EQ(b.hot, c.hot) << c.numbers;
        EXPECT_EQ(b.width, long(c.numbers.size() + 4));
    }
}

TEST_F(BadDrawing, VeryLongLinesAndNames)
{
    // A header and rows of 600,000 characters, beyond the reader's buffer and written in more
    // than one stretch: the width is counted in full, beyond 16 bits, and every byte is right,
    // also around the stretches' bounds (16,384 pairs of bytes, 262,144 pixels).
    std::string row(600'000, '.');
    for (const std::size_t k : {0, 7, 262'143, 262'144, 262'160, 524'287, 524'288, 599'999})
        row[k] = '*';
    std::string shorter = row.substr(0, 400'001);
    const bitmap_file b = convert(std::string(600'000, '.') + "\n" + row + "\n" + shorter + "\n");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.width, 600'000);
    ASSERT_EQ(b.rows.size(), 2u);
    EXPECT_EQ(b.rows[0], byte_values(row, 600'000));
    EXPECT_EQ(b.rows[1], byte_values(shorter, 600'000));
    // A row far longer than the width, across the reader's buffer: only its first bytes show.
    const bitmap_file narrow = convert("....\n" + std::string(1'000'000, '*') + "\n.*\n");
    ASSERT_TRUE(narrow.ok);
    EXPECT_EQ(narrow.rows, (std::vector<V>{{"0xff"}, {"0x40"}}));
    fs::remove(dir / "bitmap/x.c");

    // Names that the file system cannot hold: the open fails with the message, nothing is made.
    const std::string long_name(300, 'n');
    write_file(dir / "x.sbm", "8 8\n*\n");
    kit::outcome o = run("pixsrc", dir.path(), {"x.sbm", long_name});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "can't open bitmap/" + long_name + ".c for output\n");
    o = run("pixsrc", dir.path(), {long_name + ".sbm"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "can't open " + long_name + ".sbm\n");
    EXPECT_TRUE(fs::is_empty(dir / "bitmap"));
}

#ifndef _WIN32 // a POSIX shell and its ulimit
TEST_F(BadDrawing, ARowTooWideForTheHostEndsWithAMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under a limit of the address space";
#else
    if (!kit::emulator().empty())
        GTEST_SKIP() << "the emulator " << kit::emulator().front()
                     << " needs more address space than the limit of this test gives";
    // With 15 MB of address space beyond what pixsrc takes to start, a drawing 200 million
    // pixels wide with a row that runs past the reader's buffer: its 25 MB of packed bytes do
    // not fit, and the run says so instead of aborting. The same limit holds an ordinary
    // drawing. The drawings come through a pipe.
    const std::string limit_kb = std::to_string((kit::start_address_space(kit::program("pixsrc")) + (15 << 20)) / 1024);
    const std::string header = "head -c 200000000 /dev/zero | tr '\\0' .; echo; ";
    struct {
        std::string drawing; // the commands that print it
        int status;
        std::string message;
    } cases[] = {
        {header + "head -c 1000000 /dev/zero | tr '\\0' '*'; echo", 1, "can't hold a row of 200000000 pixels\n"},
        {"echo 8 8...; echo '*'", 0, ""},
    };
    for (const auto& c : cases) {
        const kit::outcome o = kit::run(kit::in(
            dir.path(), "/bin/sh",
            {"-c", "{ " + c.drawing + "; } | (ulimit -v " + limit_kb + " && exec \"$0\")", kit::program("pixsrc")}));
        EXPECT_EQ(o.status, c.status) << c.drawing;
        EXPECT_EQ(o.err, c.message) << c.drawing;
        // The failed run leaves no part of its output behind.
        EXPECT_EQ(fs::exists(dir / "bitmap/bitmap.c"), c.status == 0) << c.drawing;
    }
#endif
}
#endif

// ---- pixrules --------------------------------------------------------------------------------

#ifndef _WIN32 // links and pipes
TEST(BadInput, PixrulesOddEntries)
{
    // A very long name is listed whole; a link that leads nowhere and a FIFO are no ordinary
    // files (the FIFO is never opened, so there is no wait). Names make cannot use are refused
    // (pixrules_test).
    kit::temp_dir dir;
    fs::create_directory(dir / "bitmap");
    const std::string long_base(250, 'l');
    write_file(dir / "bitmap" / (long_base + ".sbm"), "");
    fs::create_symlink("nowhere", dir / "bitmap/dangling.sbm");
    ASSERT_EQ(mkfifo((dir / "bitmap/pipe.bmp").c_str(), 0644), 0);
    const kit::outcome o = run("pixrules", dir.path());
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out + o.err, "");
    EXPECT_EQ(read_file(dir / "bitmap.dep"), "\n# standard bitmaps\n" + long_base + ".c\t: " + long_base +
                                                 ".sbm\n"
                                                 "\n# custom bitmaps\n"
                                                 "\n# cursor bitmaps\n");
}
#endif

TEST(BadInput, PixrulesBitmapThatIsNoDirectory)
{
    kit::temp_dir dir;
    write_file(dir / "bitmap", "x.sbm\n"); // a file named bitmap: no drawings to list
    EXPECT_EQ(run("pixrules", dir.path(), {"", "\xff"}).status, 0);
    EXPECT_EQ(read_file(dir / "bitmap.dep"), "\n# standard bitmaps\n\n# custom bitmaps\n\n# cursor bitmaps\n");
}

// ---- stampgen ----------------------------------------------------------------------------------

TEST(BadInput, StampgenNumbersBeyond16BitsAndOddArguments)
{
    // As for the hot spot: the low 16 bits of the number as written, whatever its size. Empty
    // and binary arguments are no numbers: 0.
    struct {
        V args;
        std::string version;
    } cases[] = {
        {{"65536", "98303"}, "0.32767"},
        {{"4294967297", "-4294967297"}, "1.-1"},
        {{"99999999999999999999", "-99999999999999999999"}, "-1.1"},
        {{"12345678901234567890123", "-12345678901234567890123"}, "17611.-17611"},
        {{"", ""}, "0.0"},
        {{"\xff\x01", "\t"}, "0.0"},
        {{std::string(100'000, '7')}, "7281.0"},
    };
    for (const auto& c : cases) {
        kit::temp_dir dir;
        const kit::outcome o = run("stampgen", dir.path(), c.args, {}, {"SOURCE_DATE_EPOCH=668182065"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(read_file(dir / "version.c"), "char version[] = \"" + c.version + " (5 Mar 91, 14:07)\";")
            << ::testing::PrintToString(c.args);
    }
}

// ---- keyprobe --------------------------------------------------------------------------------

#ifndef _WIN32 // keyprobe on a pseudo-terminal
TEST(BadInput, KeyprobeOddNameLists)
{
    // keyname.def is read in text mode like a drawing; a name ends at a NUL, as a C string
    // does, and an empty one names no key. Each name is asked for and answered with the key a
    // (code 0x61). (Names that are no C names are refused: keyprobe_test.)
    struct {
        std::string list;
        V names;
    } cases[] = {
        {"A\0B\n"s, {"A"}},
        {"\0\nK_B\n"s, {"K_B"}},
        {"K_\rA\n", {"K_A"}},                     // a lone CR vanishes
        {"K_A\rK_B\r", {"K_AK_B"}},                 // CR-only line ends: one name
        {"K_A\nK_\x1a" "B\n", {"K_A", "K_"}},       // Ctrl-Z ends the list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.list));
        kit::temp_dir dir;
        write_file(dir / "keyname.def", c.list);
        kit::pty_session s(kit::in(dir.path(), "keyprobe", {}, {"TERM=xterm"}));
        V defines;
        for (const auto& name : c.names) {
            EXPECT_TRUE(s.wait_for("Type " + name + std::string(13, ' '))) << kit::printable(s.screen());
            s.type("a");
            defines.push_back("#define " + name + std::string(3 - name.size() / 8, '\t') + "0x61");
        }
        const kit::outcome o = s.wait();
        EXPECT_EQ(o.status, 0) << o.err;
        const V lines = kit::lines(read_file(dir / "key.h"));
        ASSERT_GE(lines.size(), 4 + defines.size());
        EXPECT_EQ(V(lines.begin() + 4, lines.begin() + 4 + long(defines.size())), defines);
        EXPECT_EQ(lines[4 + defines.size()], "#else");
    }
}
#endif

// ---- keytab, slopetab, barbtab -----------------------------------------------------------------

TEST(BadInput, TableGeneratorsEmptyAndBinaryArgumentsChangeNothing)
{
    // A Windows command line holds at most 32767 characters.
#ifdef _WIN32
    const std::size_t long_argument = 30'000;
#else
    const std::size_t long_argument = 100'000;
#endif
    for (const char* program : {"keytab", "slopetab", "barbtab"}) {
        SCOPED_TRACE(program);
        kit::temp_dir plain, odd;
        const kit::outcome want = run(program, plain.path());
        ASSERT_EQ(want.status, 0);
        const kit::outcome o = run(program, odd.path(), {"", "\x01\xff", std::string(long_argument, 'a'), "-"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, want.out);
        if (std::string(program) == "barbtab") {
            EXPECT_EQ(read_file(odd / "ahdtbl.c"), read_file(plain / "ahdtbl.c"));
        }
    }
}

} // namespace
