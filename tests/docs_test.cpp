// The README's recipes, built from the README's own blocks against the installed kit: the files
// it shows (a comment "<!-- file: NAME -->" before the block), the file it says the build
// makes ("<!-- made: NAME -->"), the CMake lines it gives in place of find_package ("<!-- in
// place of: find_package -->") and the commands of its DOS build ("<!-- commands: dos -->").
// The tests hold no copy of any of them, so a README that no longer works fails here.
#include "harness.h"
#include "harness_posix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using V = std::vector<std::string>;

const fs::path source_dir = DOSGEN_SOURCE_DIR;
const fs::path build_dir = fs::path(DOSGEN_BIN_DIR).parent_path();
const std::string epoch = "SOURCE_DATE_EPOCH=668182020"; // 5 March 1991, 14:07 UTC

// One marked block of the README: what the comment before it says, and the block's text.
struct block {
    std::string kind; // file, made, in place of, commands
    std::string name;
    std::string text;
};

// The README's marked blocks, in their order. A marked comment must be followed by a fenced
// block: anything else is a README gone wrong, and fails the test that reads it.
std::vector<block> readme_blocks()
{
    const std::string readme = kit::read_file(source_dir / "README.md");
    std::vector<block> blocks;
    const std::string open = "<!-- ", close = " -->\n";
    for (auto at = readme.find(open); at != std::string::npos; at = readme.find(open, at + 1)) {
        if (at != 0 && readme[at - 1] != '\n')
            continue;
        const auto end = readme.find(close, at);
        const auto colon = readme.find(": ", at);
        if (end == std::string::npos || colon == std::string::npos || colon > end)
            continue;
        block b{readme.substr(at + open.size(), colon - at - open.size()),
                readme.substr(colon + 2, end - colon - 2), ""};
        const auto fence = end + close.size();
        const auto body = readme.find('\n', fence);
        const auto fence_end = readme.find("\n```\n", body);
        EXPECT_EQ(readme.compare(fence, 3, "```"), 0)
            << "README.md: no code block after <!-- " << b.kind << ": " << b.name << " -->";
        if (readme.compare(fence, 3, "```") != 0 || fence_end == std::string::npos)
            continue;
        b.text = readme.substr(body + 1, fence_end + 1 - body - 1);
        blocks.push_back(b);
    }
    return blocks;
}

std::vector<block> blocks_of(const std::string& kind)
{
    std::vector<block> v;
    for (const block& b : readme_blocks())
        if (b.kind == kind)
            v.push_back(b);
    return v;
}

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// DOS text as the host's: CR LF read as LF.
std::string crlf_as_lf(const std::string& text) { return replaced(text, "\r\n", "\n"); }

// What a key name of keyname.def is typed as on a terminal of no known kind, and the code
// keyprobe then records. A README that names another key needs a row here.
const struct {
    const char* name;
    const char* bytes;
    const char* code;
} keys[] = {
    {"K_ENTER", "\r", "0x0d"},        {"K_TAB", "\t", "0x09"},       {"K_F1", "\x1bOP", "0x3b00"},
    {"K_F2", "\x1bOQ", "0x3c00"},     {"K_UP", "\x1b[A", "0x4800"},  {"K_DOWN", "\x1b[B", "0x5000"},
    {"K_ALT_X", "\x1bx", "0x2d00"},   {"K_ALT_Q", "\x1bq", "0x1000"}, {"K_CTRL_S", "\x13", "0x13"},
};

// The installed kit, the README's application in it and what its builds need: the programs of
// the kit, make, CMake and Ninja on PATH, and the moment of the build fixed.
class Readme : public ::testing::Test {
protected:
    void SetUp() override
    {
        const kit::outcome o = kit::run(kit::in(build_dir, DOSGEN_CMAKE,
            {"--install", build_dir.string(), "--prefix", prefix().string(), "--strip"}));
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        ASSERT_FALSE(blocks_of("file").empty()) << "README.md marks no file";
        write_files(app());
        for (const char* needed : {"Makefile", "CMakeLists.txt", "keyname.def"})
            ASSERT_TRUE(fs::exists(app() / needed)) << "README.md shows no " << needed;
    }

    // The files the README shows, written into dir.
    static void write_files(const fs::path& dir)
    {
        for (const block& f : blocks_of("file")) {
            fs::create_directories((dir / f.name).parent_path());
            kit::write_file(dir / f.name, f.text);
        }
    }

    // A fresh folder of the README's files with the key.h that make keys captured, so that
    // nothing the make recipe made lends itself to another build.
    fs::path fresh_copy(const std::string& name) const
    {
        const fs::path dir = tmp_ / name;
        write_files(dir);
        fs::copy_file(app() / "key.h", dir / "key.h");
        return dir;
    }

    fs::path prefix() const { return tmp_ / "prefix"; }
    fs::path app() const { return tmp_ / "app"; }

    V env() const
    {
        return {epoch, "PATH=" + (prefix() / "bin").string() + ":" +
                           fs::path(DOSGEN_CMAKE).parent_path().string() + ":" +
                           fs::path(DOSGEN_NINJA).parent_path().string() + ":/usr/bin:/bin"};
    }

    kit::outcome run(const std::string& program, const V& args, const fs::path& cwd = {}) const
    {
        kit::command c = kit::in(cwd.empty() ? app() : cwd, program, args, env());
        c.time_limit = 300s;
        return kit::run(c);
    }

    kit::outcome make(const V& goals) const { return run(kit::in_path("make"), goals); }

    // make keys, as the README has it run once at a terminal: keyprobe asks for each key of
    // keyname.def, which is typed, and writes key.h.
    void capture_keys() const
    {
        const V names = kit::lines(kit::read_file(app() / "keyname.def"));
        kit::command c = kit::in(app(), kit::in_path("make"), {"keys"}, env());
        c.env.push_back("TERM"); // a terminal of no known kind: asked nothing
        kit::pty_session s(c);
        V codes;
        for (const std::string& name : names) {
            const auto* k = std::find_if(std::begin(keys), std::end(keys),
                                         [&](const auto& k) { return name == k.name; });
            ASSERT_NE(k, std::end(keys)) << "no key to type for " << name << " of keyname.def";
            ASSERT_TRUE(s.wait_for("Type " + name)) << kit::printable(s.screen());
            s.type(k->bytes);
            codes.push_back(k->code);
        }
        const kit::outcome o = s.wait();
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        const std::string key_h = kit::read_file(app() / "key.h");
        for (std::size_t i = 0; i < names.size(); i++) {
            const std::regex define("\n#define " + names[i] + "\t+" + codes[i] + "\n");
            EXPECT_TRUE(std::regex_search(key_h, define)) << names[i] << " " << codes[i] << " in\n" << key_h;
        }
    }

    // The make recipe: key.h captured, then make; shown is what the program prints.
    void build_by_make(std::string& shown) const
    {
        ASSERT_NO_FATAL_FAILURE(capture_keys());
        kit::outcome o = make({});
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        o = run((app() / "app").string(), {});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out, "");
        shown = o.out;
    }

    // The CMake recipe in dir, a fresh copy of the README's files after the make recipe:
    // configured (the kit found by PATH alone, as the README says) and built in dir/build;
    // shown is what the program prints.
    void build_by_cmake(const fs::path& dir, std::string& shown) const
    {
        kit::outcome o = run(DOSGEN_CMAKE, {"-G", "Ninja", "-B", "build"}, dir);
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        o = run(DOSGEN_CMAKE, {"--build", "build"}, dir);
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        o = run((dir / "build/app").string(), {}, dir);
        ASSERT_EQ(o.status, 0) << o.err;
        shown = o.out;
    }

    kit::temp_dir tmp_;
};

TEST_F(Readme, MakeRecipeBuildsFromTheFilesShown)
{
    std::string shown;
    ASSERT_NO_FATAL_FAILURE(build_by_make(shown));
    // What the README says the build makes is what it made, byte for byte.
    const std::vector<block> made = blocks_of("made");
    ASSERT_FALSE(made.empty()) << "README.md shows no file the build makes";
    for (const block& m : made) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(fs::exists(app() / m.name));
        EXPECT_EQ(kit::read_file(app() / m.name), m.text);
    }
    // Made, the build is up to date; the clean rule leaves the files shown and key.h.
    EXPECT_EQ(make({"-q"}).status, 0);
    EXPECT_EQ(make({"clean"}).status, 0);
    V left;
    for (const auto& e : fs::recursive_directory_iterator(app()))
        if (e.is_regular_file())
            left.push_back(fs::relative(e.path(), app()).string());
    std::sort(left.begin(), left.end());
    V kept = {"key.h"};
    for (const block& f : blocks_of("file"))
        kept.push_back(f.name);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
}

TEST_F(Readme, CMakeRecipeBuildsWhatTheMakeRecipeBuilds)
{
    std::string by_make, by_cmake;
    ASSERT_NO_FATAL_FAILURE(build_by_make(by_make));
    ASSERT_NO_FATAL_FAILURE(build_by_cmake(fresh_copy("cmake"), by_cmake));
    EXPECT_EQ(by_cmake, by_make);
}

// The kit taken into the application's build in place of the installed package, each way the
// README gives: the kit's source tree for /path/to/kit.
TEST_F(Readme, SubprojectRecipesBuildWhatTheMakeRecipeBuilds)
{
    const std::vector<block> ways = blocks_of("in place of");
    ASSERT_FALSE(ways.empty()) << "README.md gives no way to take the kit in";
    std::string by_make;
    ASSERT_NO_FATAL_FAILURE(build_by_make(by_make));
    const std::string cmakelists = kit::read_file(app() / "CMakeLists.txt");
    // The call that the README's lines take the place of: its line of the CMakeLists.
    std::smatch call;
    ASSERT_TRUE(std::regex_search(cmakelists, call, std::regex("\nfind_package\\(dosgen[^\n]*\n")))
        << cmakelists;
    const std::string find_package = call.str().substr(1);
    // git clones the kit from its own repository, by the branch the README names.
    const std::string git = kit::in_path("git");
    const bool has_main = !git.empty() &&
        run(git, {"-C", source_dir.string(), "rev-parse", "--verify", "--quiet", "refs/heads/main"}).status == 0;
    int n = 0;
    for (const block& way : ways) {
        SCOPED_TRACE(way.text);
        ASSERT_EQ(way.name, "find_package");
        if (way.text.find("GIT_REPOSITORY") != std::string::npos && !has_main) {
            std::printf("not fetched: no git, or the kit's source tree has no branch main\n");
            continue;
        }
        const fs::path dir = fresh_copy("way-" + std::to_string(++n));
        kit::write_file(dir / "CMakeLists.txt",
                        replaced(cmakelists, find_package,
                                 replaced(way.text, "/path/to/kit", source_dir.string())));
        std::string by_cmake;
        ASSERT_NO_FATAL_FAILURE(build_by_cmake(dir, by_cmake));
        EXPECT_EQ(by_cmake, by_make);
    }
}

// The README's DOS build: make's APP.COM and the CMake cross build with the installed kit's
// toolchain file, each run in DOSBox by the README's line, print what the host's program
// prints. The README names the kit where the Debian package puts it, /usr; here it is the
// installed prefix.
TEST_F(Readme, DosLinesRunTheProgramOnDos)
{
    for (const char* tool : {"bcc", "as86", "ld86", "dosbox"})
        if (kit::in_path(tool).empty())
            GTEST_SKIP() << "the README's DOS build needs bcc and dosbox, and " << tool
                         << " is missing (Debian: apt-get install bcc bin86 elks-libc dosbox)";
    const std::vector<block> dos = blocks_of("commands");
    ASSERT_EQ(dos.size(), 1u) << "README.md marks no commands of the DOS build";
    const std::string commands = replaced(dos[0].text, "/usr/", prefix().string() + "/");
    std::string dosbox_line;
    for (const std::string& line : kit::lines(commands))
        if (line.find("dosbox ") != std::string::npos)
            dosbox_line = line;
    ASSERT_NE(dosbox_line, "") << "no DOSBox line in\n" << commands;
    ASSERT_NE(dosbox_line.find("build-dos"), std::string::npos) << dosbox_line;
    std::string host;
    ASSERT_NO_FATAL_FAILURE(build_by_make(host));

    const fs::path cross = fresh_copy("dos");
    kit::outcome o = run("/bin/sh", {"-ec", commands}, cross);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    ASSERT_TRUE(fs::exists(cross / "build-dos/OUT.TXT")) << "nothing written in DOSBox:\n" << o.out << o.err;
    EXPECT_EQ(crlf_as_lf(kit::read_file(cross / "build-dos/OUT.TXT")), host);

    o = make({"APP.COM"});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    o = run("/bin/sh", {"-ec", replaced(dosbox_line, "build-dos", ".")});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    ASSERT_TRUE(fs::exists(app() / "OUT.TXT")) << o.out << o.err;
    EXPECT_EQ(crlf_as_lf(kit::read_file(app() / "OUT.TXT")), host);
}

} // namespace
