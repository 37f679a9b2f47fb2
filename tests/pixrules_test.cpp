// pixrules: bitmap.dep, the make rules of the drawings in bitmap/.
#include "harness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using kit::read_file;
using kit::write_file;
using V = std::vector<std::string>;
using namespace std::string_literals;

const std::string no_sources = "\n# standard bitmaps\n\n# custom bitmaps\n\n# cursor bitmaps\n";

class Pixrules : public ::testing::Test {
protected:
    // Runs pixrules in the test folder; it never writes to the standard streams.
    int run(const V& args = {})
    {
        kit::outcome o = kit::run(kit::in(dir.path(), "pixrules", args));
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
        return o.status;
    }

    // Creates empty files bitmap/<name> in the order given.
    void sources(const V& names)
    {
        fs::create_directories(dir / "bitmap");
        for (const auto& n : names)
            write_file(dir / "bitmap" / kit::u8path(n), "");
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
    // arrow.sbm beside ARROW.SBM only where names differ by case: on Windows they are one file.
#ifdef _WIN32
    const std::string second_arrow = "", second_rule = "";
#else
    const std::string second_arrow = "arrow.sbm", second_rule = "arrow.c\t\t: arrow.sbm\n";
#endif
    sources({"ZOOMIN.SBM", "arrow.v2.sbm", "ARROW.SBM", "Busy.Sbm", "README.TXT",
             "TEXTBAR.CSR", "x.sbm.bak", "Hand.csr", "Custom.BMP"});
    if (!second_arrow.empty())
        sources({second_arrow});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dep(), "\n# standard bitmaps\n"
                     "arrow.c\t\t: ARROW.SBM\n" +
                     second_rule +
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
    sources({"z.bmp", "\xc3\xa9t\xc3\xa9.bmp", "arrow2.bmp", "ab.bmp", "a_b.bmp", "arrow.bmp", "a.bmp", "1x.bmp", "0x.bmp", "-x.bmp",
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
        "\xc3\xa9t\xc3\xa9.c\t\t: \xc3\xa9t\xc3\xa9.bmp", // bytes above 0x7f come after all of ASCII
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

TEST_F(Pixrules, NamesMakeCanUseAreListedAsTheyStand)
{
    sources({"a-b.sbm", "x_1.sbm", "arrow.v2.sbm", "\xc3\xa9t\xc3\xa9.sbm", "a+b,c@d.sbm", "ARROW.BMP",
             "-x.csr", "$(shell touch canary).txt", "a b"}); // the last two are no drawings
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dep(), "\n# standard bitmaps\n"
                     "a+b,c@d.c\t: a+b,c@d.sbm\n"
                     "a-b.c\t\t: a-b.sbm\n"
                     "arrow.c\t\t: arrow.v2.sbm\n"
                     "x_1.c\t\t: x_1.sbm\n"
                     "\xc3\xa9t\xc3\xa9.c\t\t: \xc3\xa9t\xc3\xa9.sbm\n"
                     "\n# custom bitmaps\n"
                     "arrow.c\t\t: ARROW.BMP\n"
                     "\n# cursor bitmaps\n"
                     "-x.c\t\t: -x.csr\n");
}

// Runs pixrules where it may fail: its status and what it says on standard error.
kit::outcome run_failing(const fs::path& dir, bool unprivileged = false)
{
    kit::command c = kit::in(dir, "pixrules");
    c.unprivileged = unprivileged;
    return kit::run(c);
}

// Whether the host's file names can hold name: on Windows no control character and none of
// < > : " / \ | ? *, and no byte that is not UTF-8 (here: none from 0x80 on).
bool host_can_name(const std::string& name)
{
#ifdef _WIN32
    for (unsigned char ch : name)
        if (ch < 0x20 || ch >= 0x80 || std::string("<>:\"/\\|?*").find(char(ch)) != std::string::npos)
            return false;
#else
    (void)name;
#endif
    return true;
}

TEST(PixrulesRefuses, NamesMakeWouldTakeForSyntaxAndKeepsBitmapDep)
{
    // Each name beside an ordinary drawing; the message shows the name with its unprintable
    // bytes (and a backslash) escaped.
    struct {
        std::string name, shown;
    } cases[] = {
        {"$(shell touch canary).sbm", "$(shell touch canary).sbm"},
        {"`touch canary`.sbm", "`touch canary`.sbm"},
        {"new\nline.csr", "new\\nline.csr"},
        {"a b.sbm", "a b.sbm"},
        {"a:b.sbm", "a:b.sbm"},
        {"a#b.bmp", "a#b.bmp"},
        {"%.sbm", "%.sbm"},
        {"a;b.sbm", "a;b.sbm"},
        {"a=b.sbm", "a=b.sbm"},
        {"a\\b.sbm", "a\\\\b.sbm"},
        {"it's.sbm", "it's.sbm"},
        {"a\"b.sbm", "a\"b.sbm"},
        {"a*b?.sbm", "a*b?.sbm"},
        {"a&b|c.sbm", "a&b|c.sbm"},
        {"a~b.sbm", "a~b.sbm"},
        {"\t\r\x01\x7f\xff.sbm", "\\t\\r\\x01\\x7f\xff.sbm"}, // bytes from 0x80 on are shown as they are
    };
    for (const auto& c : cases) {
        if (!host_can_name(c.name))
            continue;
        SCOPED_TRACE(c.shown);
        kit::temp_dir dir;
        fs::create_directory(dir / "bitmap");
        write_file(dir / "bitmap" / "arrow.sbm", "");
        write_file(dir / "bitmap" / c.name, "");
        write_file(dir / "bitmap.dep", "the previous rules\n");
        const auto before = fs::last_write_time(dir / "bitmap.dep");
        const kit::outcome o = run_failing(dir.path());
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "pixrules: bitmap/" + c.shown + ": not a name make can use, rename it\n");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(read_file(dir / "bitmap.dep"), "the previous rules\n");
        EXPECT_EQ(fs::last_write_time(dir / "bitmap.dep"), before);
    }

    // Every such drawing is named, group by group and sorted; with no bitmap.dep, none is made.
    kit::temp_dir dir;
    fs::create_directory(dir / "bitmap");
    for (const char* n : {"z z.csr", "b:.sbm", "ok.bmp", "a b.sbm", "%.bmp"})
        if (host_can_name(n))
            write_file(dir / "bitmap" / n, "");
    const kit::outcome o = run_failing(dir.path());
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "pixrules: bitmap/a b.sbm: not a name make can use, rename it\n" +
                         std::string(host_can_name("b:.sbm") ? "pixrules: bitmap/b:.sbm: not a name make can use, rename it\n" : "") +
                         "pixrules: bitmap/%.bmp: not a name make can use, rename it\n"
                         "pixrules: bitmap/z z.csr: not a name make can use, rename it\n");
    EXPECT_FALSE(fs::exists(dir / "bitmap.dep"));
}

#ifndef _WIN32 // the permissions of a folder
TEST(PixrulesRefuses, AFolderItCannotRead)
{
    // Run as a user the folder's permissions bind (nobody, when the test runs as root): a
    // bitmap folder that cannot be opened or read is no empty one. The same folder readable
    // is listed.
    using fs::perms;
    struct {
        perms mode;
        int status;
        std::string message, dep;
    } cases[] = {
        {perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec, 0, "",
         "\n# standard bitmaps\narrow.c\t\t: arrow.sbm\n\n# custom bitmaps\n\n# cursor bitmaps\n"},
        {perms::none, 1, "pixrules: can't read bitmap: Permission denied\n", "the previous rules\n"},
        {perms::owner_exec | perms::group_exec | perms::others_exec, 1, // entered, not listed
         "pixrules: can't read bitmap: Permission denied\n", "the previous rules\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        kit::temp_dir dir;
        fs::permissions(dir.path(), perms::all);
        fs::create_directory(dir / "bitmap");
        write_file(dir / "bitmap" / "arrow.sbm", "");
        write_file(dir / "bitmap.dep", "the previous rules\n");
        fs::permissions(dir / "bitmap.dep", perms::all);
        fs::permissions(dir / "bitmap", c.mode);
        const kit::outcome o = run_failing(dir.path(), true);
        fs::permissions(dir / "bitmap", perms::owner_all);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, c.message);
        EXPECT_EQ(read_file(dir / "bitmap.dep"), c.dep);
    }
}
#endif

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
