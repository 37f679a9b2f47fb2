// The example application's build (example/Makefile) run with the built programs, each test in a
// fresh copy of example/: it builds, it is reproducible, make knows what is up to date, a failed
// generator leaves nothing that passes for done, and show draws every drawing back as drawn.
// The manual pages lint clean.
#include "harness.h"
#include "harness_posix.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path source_dir = fs::path(DOSGEN_SOURCE_DIR);

// 5 March 1991, 14:07 UTC.
const std::string march_1991 = "668182020";

using kit::in_path;

// A drawing read as the programs read text: CRs dropped, Ctrl-Z ends it.
std::vector<std::string> drawing_lines(const fs::path& p)
{
    std::string text;
    for (char c : kit::read_file(p)) {
        if (c == '\x1a')
            break;
        if (c != '\r')
            text += c;
    }
    return kit::lines(text);
}

// The name pixsrc gives the bitmap of a drawing: the file name cut at its first '.', lower case.
std::string bitmap_name(const fs::path& drawing)
{
    std::string name = drawing.filename().string();
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

bool is_drawing(const fs::path& p)
{
    std::string ext = p.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".sbm" || ext == ".bmp" || ext == ".csr";
}

std::vector<fs::path> drawings(const fs::path& dir)
{
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(dir / "bitmap"))
        if (e.is_regular_file() && is_drawing(e.path()))
            v.push_back(e.path());
    return v;
}

// The contents of every file below dir, by relative path.
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[fs::relative(e.path(), dir).string()] = kit::read_file(e.path());
    return files;
}

std::map<std::string, fs::file_time_type> times(const fs::path& dir)
{
    std::map<std::string, fs::file_time_type> t;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            t[fs::relative(e.path(), dir).string()] = e.last_write_time();
    return t;
}

class Example : public ::testing::Test {
protected:
    void SetUp() override
    {
        make_ = in_path("make");
        ASSERT_FALSE(make_.empty()) << "the example's build needs GNU make";
        fs::copy(source_dir / "example", dir(), fs::copy_options::recursive);
        // A tree where the example was built in place must not lend its results.
        ASSERT_EQ(make({"clean"}).status, 0);
    }

    const fs::path& dir() const { return tmp_.path(); }

    kit::outcome make(std::vector<std::string> args, std::vector<std::string> env = {}) const
    {
        args.insert(args.begin(), "KIT=" + kit::programs_for_builds());
        return kit::run(kit::in(dir(), make_, args, env));
    }

    // make run under a file size limit of one block (512 bytes or 1 KiB, as the shell counts),
    // with SIGXFSZ ignored: a write past the limit fails as on a full disk, after the part below
    // it has reached the file. The bitmap rules that make needs first stay below it.
    kit::outcome make_with_small_disk(const std::string& target) const
    {
        return kit::run(kit::in(dir(), "/bin/sh",
                                {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$@\"", "sh", make_,
                                 "KIT=" + kit::programs_for_builds(), target}));
    }

    kit::outcome show() const { return kit::run(kit::in(dir(), (dir() / "show").string())); }

    // Every file made older by a minute, so that a file touched afterwards is newer than all
    // whatever the resolution of the file system's clock.
    // Moves every file a minute into the past, so that a file made again later is plainly
    // newer. The generated files depend on the kit's programs, which may have been built only
    // seconds ago (a fresh checkout): no file is moved back beyond them, and since the same
    // shift and bound apply to all, the order of the files among themselves stays as it was.
    void age_all() const
    {
        fs::file_time_type newest_program = fs::file_time_type::min();
        for (const std::string& p : kit::all_programs)
            newest_program = std::max(newest_program, fs::last_write_time(kit::program(p)));
        const fs::file_time_type bound = newest_program + 1ms;
        for (const auto& e : fs::recursive_directory_iterator(dir()))
            if (e.is_regular_file())
                fs::last_write_time(e.path(), std::max(e.last_write_time() - 60s, bound));
    }

    void touch(const std::string& name) const
    {
        fs::last_write_time(dir() / name, fs::file_time_type::clock::now());
    }

private:
    kit::temp_dir tmp_;
    std::string make_;
};

// The lines of the commands that make printed, for the named program.
std::vector<std::string> runs_of(const std::string& make_output, const std::string& program)
{
    std::vector<std::string> v;
    for (const auto& line : kit::lines(make_output))
        if (line.rfind(kit::programs_for_builds() + "/" + program + " ", 0) == 0 ||
            line == kit::programs_for_builds() + "/" + program)
            v.push_back(line);
    return v;
}

TEST_F(Example, BuildsAndShowDrawsEveryDrawingBackAsDrawn)
{
    kit::outcome m = make({});
    ASSERT_EQ(m.status, 0) << m.out << m.err;
    kit::outcome s = show();
    ASSERT_EQ(s.status, 0) << s.err;
    std::vector<std::string> out = kit::lines(s.out);

    std::vector<fs::path> ds = drawings(dir());
    ASSERT_GE(ds.size(), 7u);
    for (const auto& d : ds) {
        SCOPED_TRACE(d.filename().string());
        std::vector<std::string> rows = drawing_lines(d);
        ASSERT_FALSE(rows.empty());
        std::string header = rows.front();
        rows.erase(rows.begin());
        const std::size_t width = header.size();

        // The section of this bitmap: its title line, then one line per row.
        const std::string title = bitmap_name(d) + ": ";
        auto at = std::find_if(out.begin(), out.end(),
                               [&](const std::string& l) { return l.rfind(title, 0) == 0; });
        ASSERT_NE(at, out.end()) << s.out;
        EXPECT_NE(at->find(" from " + d.filename().string() + ", "), std::string::npos) << *at;
        EXPECT_NE(at->find(", " + std::to_string(width) + " x " + std::to_string(rows.size()) + ","),
                  std::string::npos)
            << *at;
        int hot_x, hot_y;
        if (std::sscanf(header.c_str(), "%d %d", &hot_x, &hot_y) == 2) {
            EXPECT_NE(at->find("hot spot (" + std::to_string(hot_x) + ", " + std::to_string(hot_y) +
                               ")"),
                      std::string::npos)
                << *at;
        } else {
            EXPECT_EQ(at->find("hot spot"), std::string::npos) << *at;
        }
        // Cursors are built in the word form, the others in the byte form.
        bool cursor = d.extension() == ".csr" || d.extension() == ".CSR";
        EXPECT_NE(at->find(cursor ? "16-bit words" : "bytes"), std::string::npos) << *at;

        for (std::size_t r = 0; r < rows.size(); r++) {
            // The drawing as pixels: '*' set, anything else clear, short rows filled out.
            std::string want(width, '.');
            for (std::size_t k = 0; k < width && k < rows[r].size(); k++)
                if (rows[r][k] == '*')
                    want[k] = '*';
            ASSERT_LT(at + 1 + r, out.end());
            const std::string& got = *(at + 1 + r);
            EXPECT_EQ(got.substr(0, 2 + width), "  " + want) << "row " << r;
        }
    }
    // No bitmap more than there are drawings.
    std::size_t sections = 0;
    for (const auto& l : out)
        sections += l.find(" bitmap from ") != std::string::npos;
    EXPECT_EQ(sections, ds.size());
}

TEST_F(Example, SecondBuildIsByteIdenticalWithTheMomentFixed)
{
    const std::vector<std::string> env = {"SOURCE_DATE_EPOCH=" + march_1991, "TZ=XYZ-5"};
    kit::outcome m = make({"MAJOR=2", "MINOR=13"}, env);
    ASSERT_EQ(m.status, 0) << m.out << m.err;
    EXPECT_EQ(kit::read_file(dir() / "version.c"), "char version[] = \"2.13 (5 Mar 91, 14:07)\";");
    std::map<std::string, std::string> first = snapshot(dir());
    std::string first_show = show().out;

    ASSERT_EQ(make({"clean"}).status, 0);
    EXPECT_FALSE(fs::exists(dir() / "version.c"));
    EXPECT_FALSE(fs::exists(dir() / "bitmap" / "arrow.c"));
    m = make({"MAJOR=2", "MINOR=13"}, env);
    ASSERT_EQ(m.status, 0) << m.out << m.err;
    std::map<std::string, std::string> second = snapshot(dir());

    first.erase("show");  // the program itself is compared by what it prints
    second.erase("show");
    EXPECT_GE(first.size(), 20u);
    for (const auto& [name, text] : first) {
        ASSERT_TRUE(second.count(name)) << name;
        EXPECT_EQ(second[name], text) << name;
    }
    EXPECT_EQ(first.size(), second.size());
    EXPECT_EQ(show().out, first_show);
    EXPECT_NE(first_show.find("version: 2.13 (5 Mar 91, 14:07)"), std::string::npos);
}

TEST_F(Example, UpToDateAfterTheBuildAndATouchedDrawingRebuildsOnlyItsFile)
{
    ASSERT_EQ(make({}).status, 0);
    EXPECT_EQ(make({"-q"}).status, 0);
    age_all();
    std::map<std::string, fs::file_time_type> before = times(dir());

    touch("bitmap/busy.sbm");
    kit::outcome n = make({"-n"});
    EXPECT_EQ(n.status, 0);
    EXPECT_EQ(runs_of(n.out, "pixsrc"), std::vector<std::string>{kit::programs_for_builds() + "/pixsrc 'bitmap/busy.sbm'"})
        << n.out;
    EXPECT_NE(make({"-q"}).status, 0);

    kit::outcome m = make({});
    ASSERT_EQ(m.status, 0) << m.out << m.err;
    EXPECT_EQ(runs_of(m.out, "pixsrc").size(), 1u) << m.out;
    EXPECT_TRUE(runs_of(m.out, "pixrules").empty()) << m.out;
    std::map<std::string, fs::file_time_type> after = times(dir());
    // Its bitmap source and what is built from it are new; nothing else was written.
    for (const std::string name : {"bitmap/busy.c", "version.c", "show"})
        EXPECT_GT(after[name], before[name]) << name;
    const std::set<std::string> remade = {"bitmap/busy.sbm", "bitmap/busy.c", "version.c", "show"};
    for (const auto& [name, t] : before) {
        if (!remade.count(name)) {
            EXPECT_EQ(after[name], t) << name;
        }
    }
    EXPECT_EQ(make({"-q"}).status, 0);
}

TEST_F(Example, AddedAndRemovedDrawingsReachTheBuildThroughBitmapDep)
{
    ASSERT_EQ(make({}).status, 0);
    // A drawing older than everything the build made: only the set of drawings tells.
    kit::write_file(dir() / "bitmap" / "dot.csr", "1 0.\n*..*\n.**.\n");
    fs::last_write_time(dir() / "bitmap" / "dot.csr", fs::file_time_type::clock::now() - 3600s);
    EXPECT_NE(make({"-q"}).status, 0);

    kit::outcome m = make({});
    ASSERT_EQ(m.status, 0) << m.out << m.err;
    EXPECT_NE(kit::read_file(dir() / "bitmap.dep").find("\ndot.c\t\t: dot.csr\n"), std::string::npos);
    std::string out = show().out;
    EXPECT_NE(out.find("dot: cursor bitmap from dot.csr, 4 x 2, 16-bit words, hot spot (1, 0)\n"
                       "  *..*  <\n"
                       "  .**.\n"
                       "   ^\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(make({"-q"}).status, 0);

    fs::remove(dir() / "bitmap" / "dot.csr");
    m = make({});
    ASSERT_EQ(m.status, 0) << m.out << m.err;
    EXPECT_EQ(kit::read_file(dir() / "bitmap.dep").find("dot"), std::string::npos);
    EXPECT_EQ(show().out.find("dot:"), std::string::npos);
}

TEST_F(Example, ADrawingNamedLikeMakeSyntaxStopsTheBuildAtPixrules)
{
    const std::string hostile = "$(shell touch canary).sbm";
    const std::string message = "pixrules: bitmap/" + hostile + ": not a name make can use, rename it\n";
    // In a fresh build (make -n remakes the makefiles it includes, so it runs pixrules too)
    // and in one that has its bitmap.dep already: make stops at pixrules, with its message,
    // and nothing of the name is run, nor anything else.
    kit::write_file(dir() / "bitmap" / hostile, "8 8\n*\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-n"}, {}}) {
        const kit::outcome m = make(args);
        EXPECT_NE(m.status, 0);
        EXPECT_NE(m.err.find(message), std::string::npos) << m.err;
        EXPECT_FALSE(fs::exists(dir() / "canary"));
        EXPECT_FALSE(fs::exists(dir() / "bitmap.dep"));
        EXPECT_EQ(runs_of(m.out, "pixrules").size(), 1u) << m.out;
        EXPECT_TRUE(runs_of(m.out, "pixsrc").empty()) << m.out;
    }
    fs::remove(dir() / "bitmap" / hostile);
    ASSERT_EQ(make({}).status, 0);
    const std::string dep = kit::read_file(dir() / "bitmap.dep");
    age_all();
    const auto built = times(dir());

    kit::write_file(dir() / "bitmap" / hostile, "8 8\n*\n");
    const kit::outcome m = make({});
    EXPECT_NE(m.status, 0);
    EXPECT_NE(m.err.find(message), std::string::npos) << m.err;
    EXPECT_FALSE(fs::exists(dir() / "canary"));
    EXPECT_EQ(kit::read_file(dir() / "bitmap.dep"), dep);
    for (const auto& [name, t] : times(dir())) {
        if (name != "drawings.lst" && name != "bitmap/" + hostile) {
            EXPECT_EQ(t, built.at(name)) << name; // nothing else made
        }
    }
}

TEST_F(Example, FailedGeneratorLeavesNoTargetThatLooksUpToDate)
{
    // A drawing whose bitmap source is larger than the limit, for pixsrc to fail on.
    std::string wide(64, '.');
    for (int r = 0; r < 300; r++) {
        wide += '\n';
        wide.append(r % 64, '.');
        wide += '*';
    }
    kit::write_file(dir() / "bitmap" / "wide.sbm", wide + "\n");

    // The shell makes keytab.c before keytab runs, so make deletes what is left of it
    // (.DELETE_ON_ERROR); the files the kit's programs open themselves are never made at all.
    struct {
        std::string target, message;
        bool deleted_by_make;
    } cases[] = {
        {"keytab.c", "write error\n", true},        // standard output redirected by the shell
        {"ahdtbl.c", "can't write output\n", false}, // a file that the program opens itself
        {"bitmap/wide.c", "", false},                // pixsrc ends with status 255, silently
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        kit::outcome m = make_with_small_disk(c.target);
        EXPECT_NE(m.status, 0);
        EXPECT_NE(m.err.find(c.message), std::string::npos) << m.err;
        EXPECT_EQ(m.err.find("Deleting file '" + c.target + "'") != std::string::npos, c.deleted_by_make) << m.err;
        EXPECT_FALSE(fs::exists(dir() / c.target));
        EXPECT_NE(make({"-q", c.target}).status, 0);
    }
    kit::outcome m = make({});
    ASSERT_EQ(m.status, 0) << m.out << m.err;
    EXPECT_EQ(kit::lines(kit::read_file(dir() / "keytab.c")).size(), 106u);
    EXPECT_EQ(kit::read_file(dir() / "ahdtbl.c").size(), 1737u);
    EXPECT_NE(show().out.find("wide: standard bitmap from wide.sbm, 64 x 300, bytes\n"),
              std::string::npos);
}

TEST(ManualPages, EveryProgramHasAPageThatLintsClean)
{
    const std::string groff = in_path("groff");
    if (groff.empty())
        GTEST_SKIP() << "groff is not installed";
    for (const std::string& name : kit::all_programs) {
        SCOPED_TRACE(name);
        const fs::path page = source_dir / "man" / (name + ".1");
        ASSERT_TRUE(fs::exists(page));
        std::string text = kit::read_file(page);
        for (const std::string section : {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES",
                                          "EXIT STATUS", "EXAMPLES", "ON THIS HOST"})
            EXPECT_TRUE(text.find("\n.SH " + section + "\n") != std::string::npos ||
                        text.find("\n.SH \"" + section + "\"\n") != std::string::npos)
                << section;
        EXPECT_NE(text.find("\n.SH NAME\n" + name + " \\- "), std::string::npos);

        kit::outcome o = kit::run(kit::in({}, groff, {"-ww", "-man", "-z", page.string()}));
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
    }
}

// The make fragment in a makefile of another shape: the forms of the three kinds as it sets
// them, the programs from DOSGEN_BIN or from PATH, the fragment included before or after the
// makefile's first rule (which stays the default goal). Every file it makes is what the
// programs write when run by hand, the build is then up to date, DOSGEN_GENERATED names
// everything it made, and the goal keys runs keyprobe alone.
TEST(MakeFragment, MakesWhatTheProgramsWriteByHand)
{
    const std::string make = in_path("make");
    ASSERT_FALSE(make.empty()) << "the make fragment needs GNU make";
    struct makefile {
        std::string name;
        std::string text;       // before the rules of the test; @MK@ is the fragment
        std::string sbm, bmp, csr; // the options pixsrc gets for each kind
        std::string version;
        bool on_path;           // the programs found on PATH
    };
    const makefile makefiles[] = {
        {"forms set, after the first rule",
         "all: app\nDOSGEN_BIN = " + kit::programs_for_builds() + "/\nDOSGEN_SBM_FORM = -i -s\nDOSGEN_BMP_FORM = -i\n"
         "DOSGEN_CSR_FORM =\nDOSGEN_MAJOR = 3\nDOSGEN_MINOR = 14\ninclude @MK@\n",
         "-i -s", "-i", "", "3.14", false},
        {"defaults, before any rule", "include @MK@\nall: app\n", "", "-s", "-i", "1.0", true},
    };
    for (const makefile& m : makefiles) {
        SCOPED_TRACE(m.name);
        kit::temp_dir d;
        fs::create_directory(d / "bitmap");
        for (const char* drawing : {"ARROW.SBM", "check.bmp", "hand.csr"})
            fs::copy(source_dir / "example/bitmap" / drawing, d / "bitmap" / drawing);
        std::string text = m.text;
        text.replace(text.find("@MK@"), 4, (source_dir / "make/dosgen.mk").string());
        text += "app: $(DOSGEN_BITMAP_C) $(DOSGEN_TABLES) version.c\n\ttouch $@\n"
                "tidy:\n\trm -f app $(DOSGEN_GENERATED)\n";
        kit::write_file(d / "Makefile", text);
        const std::string path = (m.on_path ? kit::programs_for_builds() + ":" : "") + "/usr/bin:/bin";
        auto run_make = [&](const std::vector<std::string>& args) {
            return kit::run(kit::in(d.path(), make, args, {"PATH=" + path, "SOURCE_DATE_EPOCH=" + march_1991}));
        };
        const std::map<std::string, fs::path> before = [&] {
            std::map<std::string, fs::path> files;
            for (const auto& e : fs::recursive_directory_iterator(d.path()))
                files[fs::relative(e.path(), d.path()).string()] = e.path();
            return files;
        }();

        kit::outcome o = run_make({});
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        EXPECT_TRUE(fs::exists(d / "app"));
        const std::string pixsrc = m.on_path ? "pixsrc" : kit::programs_for_builds() + "/pixsrc";
        EXPECT_NE(o.out.find("\n" + pixsrc + " " + (m.csr.empty() ? "" : m.csr + " ") + "'bitmap/hand.csr'\n"),
                  std::string::npos) << o.out;

        // The same files by hand, in a folder of their own.
        kit::temp_dir h;
        fs::copy(d / "bitmap", h / "bitmap");
        const std::pair<std::string, std::string> forms[] = {
            {"ARROW.SBM", m.sbm}, {"check.bmp", m.bmp}, {"hand.csr", m.csr}};
        for (const auto& [drawing, options] : forms) {
            std::vector<std::string> args;
            std::istringstream words(options);
            for (std::string w; words >> w;)
                args.push_back(w);
            args.push_back("bitmap/" + drawing);
            ASSERT_EQ(kit::run(kit::in(h.path(), "pixsrc", args)).status, 0);
        }
        for (const char* name : {"arrow", "check", "hand"})
            EXPECT_EQ(kit::read_file(d / "bitmap" / (std::string(name) + ".c")),
                      kit::read_file(h / "bitmap" / (std::string(name) + ".c")))
                << name;
        EXPECT_EQ(kit::read_file(d / "keytab.c"), kit::run(kit::in(h.path(), "keytab")).out);
        EXPECT_EQ(kit::read_file(d / "slopetab.c"), kit::run(kit::in(h.path(), "slopetab")).out);
        ASSERT_EQ(kit::run(kit::in(h.path(), "barbtab")).status, 0);
        EXPECT_EQ(kit::read_file(d / "ahdtbl.c"), kit::read_file(h / "ahdtbl.c"));
        EXPECT_EQ(kit::read_file(d / "version.c"),
                  "char version[] = \"" + m.version + " (5 Mar 91, 14:07)\";");

        EXPECT_EQ(run_make({"-q"}).status, 0);
        o = run_make({"tidy"});
        ASSERT_EQ(o.status, 0) << o.err;
        std::map<std::string, fs::path> after;
        for (const auto& e : fs::recursive_directory_iterator(d.path()))
            after[fs::relative(e.path(), d.path()).string()] = e.path();
        EXPECT_EQ(after, before);

        // make keys runs keyprobe alone, which without a terminal fails and writes nothing; the
        // bitmap rules are neither read nor made for it.
        kit::write_file(d / "keyname.def", "K_ESC\n");
        kit::command c = kit::in(d.path(), make, {"keys"}, {"PATH=" + path});
        c.new_session = true;
        o = kit::run(c);
        EXPECT_NE(o.status, 0);
        EXPECT_NE(o.err.find("keyprobe: couldn't open the terminal\n"), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(d / "drawings.lst"));
        EXPECT_FALSE(fs::exists(d / "key.h"));
    }
}

// A drawing deleted takes its bitmap source with it, so that the incremental build fails where a
// fresh one does (app.c includes what the drawing made); a source that another drawing still
// makes stays, and so does a file of the user's in bitmap/, which the clean rule leaves too.
TEST(MakeFragment, ADeletedDrawingTakesItsSourceWithIt)
{
    const std::string make = in_path("make");
    ASSERT_FALSE(make.empty()) << "the make fragment needs GNU make";
    kit::temp_dir d;
    fs::create_directory(d / "bitmap");
    for (const char* drawing : {"ARROW.SBM", "hand.csr"})
        fs::copy(source_dir / "example/bitmap" / drawing, d / "bitmap" / drawing);
    kit::write_file(d / "bitmap/pen.csr", "0 0..\n*.*\n.*.\n");
    kit::write_file(d / "bitmap/arrow.csr", "0 0.\n**\n");
    const std::string mine = "/* the user's own, made by no drawing */\nint mine;\n";
    kit::write_file(d / "bitmap/mine.c", mine);
    kit::write_file(d / "Makefile", "all: app\nDOSGEN_BIN = " + kit::programs_for_builds() +
                                        "\ninclude " + (source_dir / "make/dosgen.mk").string() +
                                        "\napp: app.c $(DOSGEN_BITMAP_C) version.c\n\t" DOSGEN_CC
                                        " -fsyntax-only app.c\n\ttouch $@\n"
                                        "tidy:\n\trm -f app $(DOSGEN_GENERATED)\n");
    kit::write_file(d / "app.c", "#include \"bitmap/arrow.c\"\n#include \"bitmap/pen.c\"\n");
    auto run_make = [&](const fs::path& where, const std::vector<std::string>& args = {}) {
        return kit::run(kit::in(where, make, args));
    };
    kit::outcome o = run_make(d.path());
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    ASSERT_TRUE(fs::exists(d / "bitmap/pen.c"));

    fs::remove(d / "bitmap/pen.csr");
    fs::remove(d / "bitmap/ARROW.SBM"); // arrow.c is still arrow.csr's
    o = run_make(d.path());
    EXPECT_NE(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("rm -f bitmap/pen.c\n"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("bitmap/pen.c"), std::string::npos) << o.err; // app.c's include fails
    EXPECT_FALSE(fs::exists(d / "bitmap/pen.c"));
    EXPECT_TRUE(fs::exists(d / "bitmap/arrow.c"));
    EXPECT_EQ(kit::read_file(d / "bitmap/mine.c"), mine);

    // A fresh copy of the same tree fails the same way.
    kit::temp_dir fresh;
    for (const char* f : {"Makefile", "app.c", "bitmap/arrow.csr", "bitmap/hand.csr", "bitmap/mine.c"}) {
        fs::create_directories((fresh / f).parent_path());
        fs::copy(d / f, fresh / f);
    }
    const kit::outcome f = run_make(fresh.path());
    EXPECT_NE(f.status, 0) << f.out;
    EXPECT_NE(f.err.find("bitmap/pen.c"), std::string::npos) << f.err;

    // The drawing back: the build goes through again; the clean rule takes the kit's files alone.
    kit::write_file(d / "bitmap/pen.csr", "0 0..\n*.*\n.*.\n");
    o = run_make(d.path());
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    o = run_make(d.path(), {"tidy"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::set<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(d.path()))
        left.insert(fs::relative(e.path(), d.path()).string());
    EXPECT_EQ(left, (std::set<std::string>{"Makefile", "app.c", "bitmap", "bitmap/arrow.csr",
                                           "bitmap/hand.csr", "bitmap/pen.csr", "bitmap/mine.c"}));
}

// dosgen(7), the overview: it lints clean, renders without a warning, has the NAME line that the
// manual's index takes (man dosgen, apropos dosgen), and points to the page of every program.
TEST(ManualPages, TheOverviewRendersCleanAndNamesEveryProgram)
{
    const fs::path page = source_dir / "man/dosgen.7";
    const std::string text = kit::read_file(page);
    EXPECT_NE(text.find("\n.SH NAME\ndosgen \\- "), std::string::npos);
    for (const std::string& name : kit::all_programs)
        EXPECT_NE(text.find("\n.BR " + name + " (1)"), std::string::npos) << name;

    const std::string groff = in_path("groff"), man = in_path("man"), lexgrog = in_path("lexgrog");
    if (groff.empty() || man.empty() || lexgrog.empty())
        GTEST_SKIP() << "needs groff and man-db (man, lexgrog)";
    kit::outcome o = kit::run(kit::in({}, groff, {"-ww", "-man", "-z", page.string()}));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");

    kit::temp_dir home;
    o = kit::run(kit::in(home.path(), man, {"-l", page.string()},
                         {"HOME=" + home.path().string(), "MANWIDTH=80", "LC_ALL=C.UTF-8"}));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find("USING IT FROM MAKE"), std::string::npos) << o.out;

    o = kit::run(kit::in(home.path(), lexgrog, {page.string()}));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.substr(0, o.out.find(" - ")), page.string() + ": \"dosgen") << o.out;
}

} // namespace
