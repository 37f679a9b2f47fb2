// pixrules: bitmap.dep, the make rules of the drawings in bitmap/.
#include "harness.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using kit::read_file;
using kit::write_file;
using V = std::vector<std::string>;

const std::string no_sources = "\n# standard bitmaps\n\n# custom bitmaps\n\n# cursor bitmaps\n";

class Pixrules : public ::testing::Test {
protected:
    // Runs pixrules in the test folder; it never writes to the standard streams.
    int run(const V& args = {})
    {
        kit::command c;
        c.path = kit::program("pixrules");
        c.args = args;
        c.cwd = dir.path();
        kit::outcome o = kit::run(c);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
        return o.status;
    }

    // Creates empty files bitmap/<name> in the order given.
    void sources(const V& names)
    {
        fs::create_directories(dir / "bitmap");
        for (const auto& n : names)
            write_file(dir / "bitmap" / n, "");
    }

    std::string dep() { return read_file(dir / "bitmap.dep"); }

    kit::temp_dir dir;
};

TEST_F(Pixrules, WorkedExample)
{
    sources({"zoomin.sbm", "arrow.sbm", "textbar.csr", "busy.sbm", "readme.txt", "hand.csr"});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(kit::lines(dep()), (V{"",
                                    "# standard bitmaps",
                                    "arrow.c\t\t: arrow.sbm",
                                    "busy.c\t\t: busy.sbm",
                                    "zoomin.c\t: zoomin.sbm",
                                    "",
                                    "# custom bitmaps",
                                    "",
                                    "# cursor bitmaps",
                                    "hand.c\t\t: hand.csr",
                                    "textbar.c\t: textbar.csr"}));
    EXPECT_EQ(dep().back(), '\n');
}

TEST_F(Pixrules, UpperCaseAndDottedNamesOnThisHost)
{
    // Targets are the names pixsrc derives; a source that is not exactly <base>.<ext> is named
    // as it stands on disk, so that make finds it. Equal bases follow the names on disk.
    sources({"ZOOMIN.SBM", "arrow.v2.sbm", "ARROW.SBM", "arrow.sbm", "Busy.Sbm", "README.TXT",
             "TEXTBAR.CSR", "x.sbm.bak", "Hand.csr", "Custom.BMP"});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dep(), "\n# standard bitmaps\n"
                     "arrow.c\t\t: ARROW.SBM\n"
                     "arrow.c\t\t: arrow.sbm\n"
                     "arrow.c\t\t: arrow.v2.sbm\n"
                     "busy.c\t\t: Busy.Sbm\n"
                     "zoomin.c\t: ZOOMIN.SBM\n"
                     "\n# custom bitmaps\n"
                     "custom.c\t: Custom.BMP\n"
                     "\n# cursor bitmaps\n"
                     "hand.c\t\t: Hand.csr\n"
                     "textbar.c\t: TEXTBAR.CSR\n");
}

TEST_F(Pixrules, NoSourcesGiveTheSixHeadingLines)
{
    EXPECT_EQ(run(), 0); // no bitmap directory at all
    EXPECT_EQ(dep(), no_sources);
    EXPECT_EQ(kit::lines(dep()).size(), 6u);
    EXPECT_FALSE(fs::exists(dir / "bitmap"));

    sources({}); // an empty one
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dep(), no_sources);

    sources({"readme.txt", "arrow.sbm.bak", "sbm", "arrowsbm", "arrow.sb"}); // nothing that matches
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dep(), no_sources);
}

TEST_F(Pixrules, OneTabAfterMoreThanFiveCharacters)
{
    sources({"a.sbm", "abcd.sbm", "arrow.sbm", "zoomin.sbm", "eight_ch.sbm", "longer_name.sbm", "arrow.csr"});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dep(), "\n# standard bitmaps\n"
                     "a.c\t\t: a.sbm\n"
                     "abcd.c\t\t: abcd.sbm\n"
                     "arrow.c\t\t: arrow.sbm\n"
                     "eight_ch.c\t: eight_ch.sbm\n"
                     "longer_name.c\t: longer_name.sbm\n"
                     "zoomin.c\t: zoomin.sbm\n"
                     "\n# custom bitmaps\n"
                     "\n# cursor bitmaps\n"
                     "arrow.c\t\t: arrow.csr\n");
}

TEST_F(Pixrules, SortedByByteValue)
{
    // Created in an order far from the sorted one.
    sources({"z.bmp", "\xe9t\xe9.bmp", "arrow2.bmp", "ab.bmp", "a_b.bmp", "arrow.bmp", "a.bmp", "1x.bmp", "0x.bmp", "-x.bmp",
             "A_C.BMP"});
    EXPECT_EQ(run(), 0);
    V rules = kit::lines(dep());
    ASSERT_EQ(rules.size(), 17u);
    const V sorted = {
        "-x.c\t\t: -x.bmp",
        "0x.c\t\t: 0x.bmp",
        "1x.c\t\t: 1x.bmp",
        "a.c\t\t: a.bmp",         // a prefix first
        "a_b.c\t\t: a_b.bmp",     // '_' is below the lower-case letters
        "a_c.c\t\t: A_C.BMP",     // sorted by the lower-cased base name
        "ab.c\t\t: ab.bmp",
        "arrow.c\t\t: arrow.bmp",
        "arrow2.c\t: arrow2.bmp",
        "z.c\t\t: z.bmp",
        "\xe9t\xe9.c\t\t: \xe9t\xe9.bmp", // bytes above 0x7f come after all of ASCII
    };
    EXPECT_EQ(V(rules.begin() + 4, rules.begin() + 15), sorted);
}

TEST_F(Pixrules, OnlyOrdinaryFilesAreListed)
{
    sources({"arrow.sbm", ".hidden.sbm", "hand.csr"});
    fs::create_directory(dir / "bitmap/dir.sbm");
    fs::create_directory(dir / "bitmap/subdir.csr");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dep(), "\n# standard bitmaps\narrow.c\t\t: arrow.sbm\n\n# custom bitmaps\n\n# cursor bitmaps\nhand.c\t\t: hand.csr\n");
}

TEST_F(Pixrules, SameFileWhateverTheDirectoryOrderAndCount)
{
    // 300 sources per group (no fixed limit), created in opposite orders in two folders.
    V names;
    for (int i = 0; i < 300; ++i)
        for (const char* ext : {".sbm", ".bmp", ".csr"})
            names.push_back("bm" + std::to_string(i * 7919 % 1000) + ext);
    sources(names);
    EXPECT_EQ(run(), 0);
    const std::string first = dep();
    EXPECT_EQ(run({"ignored", "-x"}), 0);
    EXPECT_EQ(dep(), first);

    fs::remove_all(dir / "bitmap");
    sources(V(names.rbegin(), names.rend()));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dep(), first);

    V rules = kit::lines(first);
    ASSERT_EQ(rules.size(), 6u + 900u);
    EXPECT_EQ(rules[2], "bm0.c\t\t: bm0.sbm");
    EXPECT_EQ(rules[3], "bm102.c\t\t: bm102.sbm"); // no bm1 to bm101 among the 300
    EXPECT_TRUE(std::is_sorted(rules.begin() + 2, rules.begin() + 302));
}

} // namespace
