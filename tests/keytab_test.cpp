// keytab: the key feature table and the editing key labels on standard output.
#include "harness.h"
#include "host_cc.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The table starts at scan code 16, Alt+Q, and codes without a name are zeros. An Alt letter is
// 0xc0 plus its place from A = 0: Q is 16, hence 0xd0.
const std::string beginning =
    "static unsigned char key_feature_tbl[] = {\n"
    "  0xd0\t/*ALT_Q*/,\n"
    "  0xd6\t/*ALT_W*/,\n"
    "  0xc4\t/*ALT_E*/,\n"
    "  0xd1\t/*ALT_R*/,\n"
    "  0xd3\t/*ALT_T*/,\n"
    "  0xd8\t/*ALT_Y*/,\n"
    "  0xd4\t/*ALT_U*/,\n"
    "  0xc8\t/*ALT_I*/,\n"
    "  0xce\t/*ALT_O*/,\n"
    "  0xcf\t/*ALT_P*/,\n"
    "  0,0,0,0,\n"
    "  0xc0\t/*ALT_A*/,\n"
    "  0xd2\t/*ALT_S*/,\n";

// The editing keys' values less 0x80 are their places in special_tbl: HOME, 0x84, is element 4,
// "Home". Shift adds 0x40 to a function key.
const std::string function_and_editing_keys =
    "  0xcc\t/*ALT_M*/,\n"
    "  0,0,0,0,0,0,0,0,\n"
    "  0x01\t/*F1*/,\n"
    "  0x02\t/*F2*/,\n"
    "  0x03\t/*F3*/,\n"
    "  0x04\t/*F4*/,\n"
    "  0x05\t/*F5*/,\n"
    "  0x06\t/*F6*/,\n"
    "  0x07\t/*F7*/,\n"
    "  0x08\t/*F8*/,\n"
    "  0x09\t/*F9*/,\n"
    "  0x0a\t/*F10*/,\n"
    "  0,0,\n"
    "  0x84\t/*HOME*/,\n"
    "  0x80\t/*UP_ARROW*/,\n"
    "  0x86\t/*PGUP*/,\n"
    "  0,\n"
    "  0x82\t/*LEFT_ARROW*/,\n"
    "  0,\n"
    "  0x83\t/*RIGHT_ARROW*/,\n"
    "  0,\n"
    "  0x85\t/*END*/,\n"
    "  0x81\t/*DOWN_ARROW*/,\n"
    "  0x87\t/*PGDN*/,\n"
    "  0x88\t/*INS*/,\n"
    "  0x89\t/*DEL*/,\n"
    "  0x41\t/*SHIFT_F1*/,\n"
    "  0x42\t/*SHIFT_F2*/,\n";

// Ctrl adds 0x20 to an editing key: LEFT_ARROW 0x82 becomes 0xa2. The arrow labels are escaped
// twice here, so that the printed C has two backslashes and its string holds the text \x18, not
// the character.
const std::string end =
    "  0x6a\t/*ALT_F10*/,\n"
    "  0,\n"
    "  0xa2\t/*CTRL_LEFT_ARROW*/,\n"
    "  0xa3\t/*CTRL_RIGHT_ARROW*/,\n"
    "  0xa5\t/*CTRL_END*/,\n"
    "  0xa7\t/*CTRL_PGDN*/,\n"
    "  0xa4\t/*CTRL_HOME*/,\n"
    "  0xe1\t/*ALT_1*/,\n"
    "  0xe2\t/*ALT_2*/,\n"
    "  0xe3\t/*ALT_3*/,\n"
    "  0xe4\t/*ALT_4*/,\n"
    "  0xe5\t/*ALT_5*/,\n"
    "  0xe6\t/*ALT_6*/,\n"
    "  0xe7\t/*ALT_7*/,\n"
    "  0xe8\t/*ALT_8*/,\n"
    "  0xe9\t/*ALT_9*/,\n"
    "  0xe0\t/*ALT_0*/,\n"
    "  0,0,\n"
    "  0xa6\t/*CTRL_PGUP*/,\n"
    "  };\n"
    "static char *special_tbl[] = {\n"
    "  \"\\\\x18\",\"\\\\x19\",\"\\\\x1b\",\"\\\\x1a\",\"Home\",\"End\",\"PgUp\",\"PgDn\",\"Ins\",\"Del\",\n"
    "};\n";

// The samples leave out the middle of the table; the size and the line count guard what lies
// between them.
TEST(Keytab, PrintsTheTablesWithTheirSamplesToTheByte)
{
    kit::temp_dir d;
    kit::outcome o = kit::run(kit::in(d.path(), "keytab"));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.size(), 1969u);
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 106);
    EXPECT_EQ(o.out.back(), '\n');
    EXPECT_TRUE(o.out.starts_with(beginning)) << o.out;
    EXPECT_NE(o.out.find(function_and_editing_keys), std::string::npos) << o.out;
    EXPECT_TRUE(o.out.ends_with(end)) << o.out;
}

TEST(Keytab, OneLinePerNamedCodeAndPerRunOfUnnamedCodes)
{
    kit::temp_dir d;
    std::vector<std::string> ls = kit::lines(kit::run(kit::in(d.path(), "keytab")).out);
    ASSERT_EQ(ls.size(), 106u);
    int named = 0, unnamed = 0;
    std::vector<std::string> runs;
    // Skips the opening line and the last four: the end of this table and the three lines of
    // special_tbl. That leaves 101 lines, 92 named and 9 runs.
    for (std::size_t i = 1; i + 4 < ls.size(); ++i) {  // the elements of key_feature_tbl
        const std::string& l = ls[i];
        if (l.find("/*") != std::string::npos) {
            ++named;
        } else {
            runs.push_back(l);
            // Each zero is followed by a comma, so the commas count the elements: "  0,0,0,0," is
            // four.
            unnamed += int(std::count(l.begin(), l.end(), ','));
        }
    }
    EXPECT_EQ(named, 92);
    EXPECT_EQ(unnamed, 25);
    // 26-29, 39-43, 51-58, 69-70, 74, 76, 78, 114, 130-131.
    EXPECT_EQ(runs, (std::vector<std::string>{"  0,0,0,0,", "  0,0,0,0,0,", "  0,0,0,0,0,0,0,0,",
                                              "  0,0,", "  0,", "  0,", "  0,", "  0,", "  0,0,"}));
}

TEST(Keytab, ArgumentsChangeNothing)
{
    // An unknown option and stray words must leave the output the same.
    kit::temp_dir d;
    EXPECT_EQ(kit::run(kit::in(d.path(), "keytab", {"-x", "foo", "1"})).out,
              kit::run(kit::in(d.path(), "keytab")).out);
}

#ifndef _WIN32 // the host C compiler is a POSIX one
// Shows that the output is valid C by compiling it together with check_keys.c.
TEST(Keytab, CompilesToTablesThatMatchTheKeys)
{
    kit::temp_dir d;
    kit::command keytab = kit::in(d.path(), "keytab");
    // Standard output goes straight to the file that the compiler then reads.
    keytab.stdout_to = (d / "keys.c").string();
    kit::outcome o = kit::run(keytab);
    ASSERT_EQ(o.status, 0);
    kit::outcome c = compile_and_run(d.path(), "check_keys.c", {(d / "keys.c").string()});
    EXPECT_EQ(c.status, 0) << c.out;
    // 92 named and 25 unnamed codes, 16 to 132, make the 117 elements.
    EXPECT_EQ(c.out, "117 elements, 92 named\n");
}
#endif

} // namespace
