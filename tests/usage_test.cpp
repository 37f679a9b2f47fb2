// --help and --version on every program: as the sole argument they are answered on standard
// output with status 0, in a folder with the program's usual inputs, without a terminal, and
// nothing is written there; in any other place they keep the meaning the manual page gives.
#include "harness.h"

#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

using V = std::vector<std::string>;

// The synopsis line of each program's --help, as its manual page gives it.
std::string synopsis(const std::string& program)
{
    if (program == "pixsrc")
        return "Usage: pixsrc [-i | -s] ... [input-file [bitmap-name]]";
    if (program == "stampgen")
        return "Usage: stampgen [major [minor]]";
    if (program == "pixdraw")
        return "Usage: pixdraw [-n] [-x HOT_X -y HOT_Y] IMAGE [DRAWING]";
    if (program == "pixview")
        return "Usage: pixview [--check] [-o OUT.png|OUT.pbm] [-z N] FILE...";
    return "Usage: " + program;
}

// The whole answer to --version: the program and the kit's version, then the copyright line
// with the holders that LICENSE names, the licence and that there is no warranty.
std::string version_text(const std::string& program)
{
    const std::string license = kit::read_file(fs::path(DOSGEN_SOURCE_DIR) / "LICENSE");
    const std::string mark = "\nCopyright (c) ";
    const auto at = license.find(mark);
    if (at == std::string::npos)
        return "LICENSE names no copyright holder";
    const auto from = at + mark.size();
    return program + " (dosgen) 1.0\n"
                     "Copyright (C) " + license.substr(from, license.find('\n', from) - from) + "\n"
                     "License MIT: <https://opensource.org/license/mit>.\n"
                     "There is NO WARRANTY, to the extent permitted by law.\n";
}

// Every file below a folder, with its contents.
std::map<std::string, std::string> contents(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[fs::relative(e.path(), dir).string()] =
            e.is_regular_file() ? kit::read_file(e.path()) : "<dir>";
    return files;
}

// A folder holding what the programs read: a drawing in bitmap/ and keyname.def.
void fill(const kit::temp_dir& d)
{
    fs::create_directory(d / "bitmap");
    kit::write_file(d / "bitmap/arrow.sbm", "**\n*\n");
    kit::write_file(d / "keyname.def", "K_ESC\n");
}

TEST(Usage, HelpAndVersionAsTheSoleArgument)
{
    struct answer {
        std::string option;
        std::string (*first_line)(const std::string& program);
        bool on_full_output; // standard output is /dev/full
    };
    const answer answers[] = {
        {"--help", synopsis, false},
        {"--version", [](const std::string& p) { return p + " (dosgen) 1.0"; }, false},
        {"--help", nullptr, true},
        {"--version", nullptr, true},
    };
    for (const std::string& program : kit::all_programs)
        for (const answer& a : answers) {
            SCOPED_TRACE(program + " " + a.option + (a.on_full_output ? " > /dev/full" : ""));
            kit::temp_dir d;
            fill(d);
            const auto before = contents(d.path());
            kit::command c = kit::in(d.path(), program, {a.option});
            c.new_session = true; // no controlling terminal
            if (a.on_full_output)
                c.stdout_to = "/dev/full";
            const kit::outcome o = kit::run(c);
            if (a.on_full_output) {
                EXPECT_EQ(o.status, 1);
                EXPECT_EQ(o.err, program + ": write error\n");
            } else {
                EXPECT_EQ(o.status, 0);
                EXPECT_EQ(o.err, "");
                const V lines = kit::lines(o.out);
                ASSERT_FALSE(lines.empty());
                EXPECT_EQ(lines.front(), a.first_line(program));
                if (a.option == "--help")
                    EXPECT_EQ(lines.back(), "See the manual page " + program + "(1).");
                else
                    EXPECT_EQ(o.out, version_text(program));
            }
            EXPECT_EQ(contents(d.path()), before);
        }
}

// The two options are answered only alone; with other arguments every argument means what it
// always did.
TEST(Usage, OtherwiseTheArgumentsKeepTheirMeaning)
{
    struct run_case {
        std::string program;
        V args;
        std::string file;     // the file the run writes; "" for standard output
        std::string contains; // text of that file, or the first line of standard output
        int status = 0;
        std::string err = "";
    };
    const run_case cases[] = {
        {"pixsrc", {"bitmap/arrow.sbm", "--help"}, "", "", 1,
         "pixsrc: \"--help\" makes no C name: rename the drawing or give a name\n"}, // the bitmap name
        {"pixsrc", {"--version", "x"}, "", "", 1, "can't open --version\n"}, // an input file
        {"stampgen", {"--version", "3"}, "version.c", "char version[] = \"0.3 ("},
        {"stampgen", {"2", "--help"}, "version.c", "char version[] = \"2.0 ("},
        {"keytab", {"--help", "x"}, "", "static unsigned char key_feature_tbl[] = {"},
        {"slopetab", {"--version", "--help"}, "", "/* Line and vector slope tables. */"},
        {"barbtab", {"--help", "--help"}, "ahdtbl.c", "} ahofs[] = {"},
        {"pixrules", {"--version", "1"}, "bitmap.dep", "arrow.c\t\t: arrow.sbm"},
        {"pixdraw", {"bitmap/arrow.sbm", "--help"}, "--help", "..\n*.\n"},
    };
    for (const run_case& rc : cases) {
        SCOPED_TRACE(rc.program + " " + rc.args.front() + " " + rc.args.back());
        kit::temp_dir d;
        fill(d);
        const kit::outcome o = kit::run(kit::in(d.path(), rc.program, rc.args));
        EXPECT_EQ(o.status, rc.status);
        EXPECT_EQ(o.err, rc.err);
        if (rc.status != 0)
            EXPECT_FALSE(fs::exists(d / "bitmap/--version.c"));
        else if (rc.file.empty())
            EXPECT_EQ(kit::lines(o.out).at(0), rc.contains);
        else
            EXPECT_NE(kit::read_file(d / rc.file).find(rc.contains), std::string::npos)
                << kit::read_file(d / rc.file);
    }
}

} // namespace
