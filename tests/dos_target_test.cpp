// The generated files on their real target, a 16-bit DOS compiler and DOS itself:
//  - the example application built for DOS by bcc (make dos) and run in DOSBox without a
//    display prints what the host's show prints, byte for byte, a cursor wider than one word
//    included;
//  - every form the generators write compiles cleanly, each file alone, with a C compiler
//    whose int has 16 bits (avr-gcc: only its diagnostics count) in strict C89;
//  - the same X key presses typed into keyprobe in a real xterm and into a DOS program in
//    DOSBox that reads them with the BIOS give key.h the codes that the BIOS returned.
// Each test skips, saying what to install, where its tools are missing.
#include "harness.h"
#include "harness_posix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path source_dir = fs::path(DOSGEN_SOURCE_DIR);

// 5 March 1991, 14:07 UTC: both builds share one version.c anyway, this keeps it fixed.
const std::string march_1991 = "SOURCE_DATE_EPOCH=668182020";

using kit::in;
using kit::in_path;

// The first of the tools that is missing from PATH; empty when all are there.
std::string missing(const std::vector<std::string>& tools)
{
    for (const auto& t : tools)
        if (in_path(t).empty())
            return t;
    return "";
}

// A word-form cursor two words wide: the leftmost pixel of each word set in some row (the top
// bit of the word), the hot spot in the second word. The header line's length is the width.
const std::vector<std::string> wide_rows = {
    "********************",
    "*...............*...",
    ".*.............*.*.*",
    "................*...",
};
std::string wide_csr_of(const std::vector<std::string>& rows)
{
    std::string text = "17 1................\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}
const std::string wide_csr = wide_csr_of(wide_rows);

// The section of the wide cursor in what show prints, its rows drawn back as drawn.
void expect_wide_section(const std::string& shown, const std::vector<std::string>& rows)
{
    const std::vector<std::string> out = kit::lines(shown);
    const std::string title = "wide: cursor bitmap from wide.csr, 20 x 4, 16-bit words, hot spot (17, 1)";
    std::size_t at = 0;
    while (at < out.size() && out[at] != title)
        at++;
    ASSERT_LT(at + rows.size() + 1, out.size()) << "no section " << title << " in\n" << shown;
    for (std::size_t r = 0; r < rows.size(); r++)
        EXPECT_EQ(out[at + 1 + r], "  " + rows[r] + (r == 1 ? "  <" : "")) << "row " << r;
    EXPECT_EQ(out[at + 1 + rows.size()], "  " + std::string(17, ' ') + "^");
}

// DOSBox's command, to run `line` (a DOS command line) with drive C: the folder c and exit. Its
// configuration is the test's own, with sdl_settings added to its [sdl] section, and HOME a
// scratch folder, so that nothing of the user's reaches it; no sound. DOSBox does not pass on
// the program's status: what it did is judged by the files it leaves.
kit::command dosbox_command(const fs::path& c, const fs::path& scratch, const std::string& line,
                            const std::string& sdl_settings = "")
{
    fs::create_directories(scratch / "home");
    const fs::path conf = scratch / "dosbox.conf";
    kit::write_file(conf, "[sdl]\nfullscreen=false\noutput=surface\n" + sdl_settings +
                          "[cpu]\ncycles=max\n"
                          "[mixer]\nnosound=true\n"
                          "[midi]\nmpu401=none\nmididevice=none\n"
                          "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
                          "[sblaster]\nsbtype=none\n"
                          "[gus]\ngus=false\n"
                          "[joystick]\njoysticktype=none\n"
                          "[autoexec]\n"
                          "mount c \"" + c.string() + "\"\n"
                          "c:\n" + line + "\n"
                          "exit\n");
    kit::command d = in(scratch, in_path("dosbox"), {"-conf", conf.string()});
    d.env = {"HOME=" + (scratch / "home").string(), "SDL_AUDIODRIVER=dummy"};
    return d;
}

// `line` run in DOSBox to its end without a display, under a time limit.
kit::outcome dosbox(const fs::path& c, const fs::path& scratch, const std::string& line)
{
    kit::command d = dosbox_command(c, scratch, line);
    d.env.insert(d.env.end(), {"SDL_VIDEODRIVER=dummy", "DISPLAY"});
    d.time_limit = 60s;
    return kit::run(d);
}

// DOS text as the host's: CR LF read as LF; any other CR stays, to be seen as a difference.
std::string crlf_as_lf(const std::string& text)
{
    std::string s;
    for (std::size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            s += text[i];
    return s;
}

// Where two texts differ: the first line that is not the same, both ways; empty when equal.
std::string first_difference(const std::string& want, const std::string& got)
{
    if (want == got)
        return "";
    const auto a = kit::lines(want), b = kit::lines(got);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        i++;
    return "line " + std::to_string(i + 1) + ": the host's \"" + (i < a.size() ? a[i] : "(end)") +
           "\", DOS's \"" + (i < b.size() ? b[i] : "(end)") + "\"";
}

// The tools of the DOS build, or why the test is skipped.
#define SKIP_WITHOUT_DOS_TOOLS()                                                                  \
    do {                                                                                       \
        const std::string tool = missing({"bcc", "as86", "ld86", "dosbox"});                   \
        if (!tool.empty())                                                                     \
            GTEST_SKIP() << "this test needs bcc and dosbox, and " << tool                     \
                         << " is missing (Debian: apt-get install bcc bin86 elks-libc dosbox)"; \
    } while (0)

// The example's make build in dir, with the goals given, the moment of the build fixed.
void make_example(const fs::path& dir, const std::vector<std::string>& goals)
{
    const std::string make = in_path("make");
    ASSERT_FALSE(make.empty()) << "the example's build needs GNU make";
    std::vector<std::string> args = {"KIT=" + kit::programs_for_builds()};
    args.insert(args.end(), goals.begin(), goals.end());
    kit::command m = in(dir, make, args);
    m.env = {march_1991};
    const kit::outcome o = kit::run(m);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
}

// A fresh copy of the example with the wide cursor among its drawings. A tree where the
// example was built in place must not lend its results: make clean first.
void copy_example(const fs::path& to)
{
    fs::copy(source_dir / "example", to, fs::copy_options::recursive);
    kit::write_file(to / "bitmap" / "wide.csr", wide_csr);
    make_example(to, {"clean"});
}

// What SHOW.COM in dir writes in DOSBox, as the host reads text; scratch holds DOSBox's files.
void show_on_dos(const fs::path& dir, const fs::path& scratch, std::string& text)
{
    ASSERT_TRUE(fs::exists(dir / "SHOW.COM"));
    const kit::outcome run = dosbox(dir, scratch, "SHOW.COM > OUT.TXT");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_TRUE(fs::exists(dir / "OUT.TXT")) << "SHOW.COM wrote nothing; DOSBox said:\n" << run.out;
    const std::string on_dos = kit::read_file(dir / "OUT.TXT");
    EXPECT_NE(on_dos.find("\r\n"), std::string::npos) << "not written in DOS's text mode";
    text = crlf_as_lf(on_dos);
}

TEST(DosTarget, ShowOnDosPrintsWhatShowOnTheHostPrints)
{
    SKIP_WITHOUT_DOS_TOOLS();
    kit::temp_dir tmp;
    const fs::path dir = tmp / "show";
    ASSERT_NO_FATAL_FAILURE(copy_example(dir));
    ASSERT_NO_FATAL_FAILURE(make_example(dir, {"all", "dos"}));
    const kit::outcome host = kit::run(in(dir, (dir / "show").string()));
    ASSERT_EQ(host.status, 0) << host.err;
    std::string on_dos;
    ASSERT_NO_FATAL_FAILURE(show_on_dos(dir, tmp / "dosbox", on_dos));
    EXPECT_EQ(first_difference(host.out, on_dos), "");

    // The cursor of two words a row, drawn back as drawn on DOS.
    expect_wide_section(on_dos, wide_rows);
}

// The example's CMake build cross-compiled for DOS with the kit's bcc toolchain file, which
// finds packages only below its root path, as cross toolchains do: with the kit's source tree
// taken in, and with the installed kit (its toolchain file too) named by dosgen_DIR, as
// dosgen(7) says. The generators
// that run are the build machine's; SHOW.COM prints in DOSBox what the make build's show prints
// on the host.
enum class kit_from { source_tree, installed };
const char* name_of(kit_from k) { return k == kit_from::installed ? "Installed" : "SourceTree"; }
void PrintTo(kit_from k, std::ostream* os) { *os << name_of(k); }

class DosCMake : public ::testing::TestWithParam<kit_from> {};

TEST_P(DosCMake, CrossBuildsShowComWithTheHostsGenerators)
{
    SKIP_WITHOUT_DOS_TOOLS();
    if (std::string(DOSGEN_NINJA).empty())
        GTEST_SKIP() << "this test needs Ninja (Debian: apt-get install ninja-build)";
    kit::temp_dir tmp;
    const fs::path src = tmp / "src", build = tmp / "build", prefix = tmp / "prefix";
    ASSERT_NO_FATAL_FAILURE(copy_example(src));
    std::vector<std::string> configure = {"-G", "Ninja", "-S", src.string(), "-B", build.string(),
                                          "-DCMAKE_MAKE_PROGRAM=" DOSGEN_NINJA};
    std::string generators;
    if (GetParam() == kit_from::installed) {
        if (!kit::emulator().empty())
            GTEST_SKIP() << "the installed programs are built for another processor (they run "
                            "here under " << kit::emulator().front() << ")";
        const fs::path kit_build = fs::path(DOSGEN_BIN_DIR).parent_path();
        const kit::outcome o = kit::run(in(tmp.path(), DOSGEN_CMAKE,
                                           {"--install", kit_build.string(), "--prefix", prefix.string()}));
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        const fs::path package = prefix / "lib" / "cmake" / "dosgen";
        configure.push_back("-DCMAKE_TOOLCHAIN_FILE=" + (package / "dos-bcc.cmake").string());
        configure.push_back("-Ddosgen_DIR=" + package.string());
        generators = (prefix / "bin").string();
    } else {
        configure.push_back("-DCMAKE_TOOLCHAIN_FILE=" + (source_dir / "cmake" / "dos-bcc.cmake").string());
        configure.push_back("-DDOSGEN_SOURCE_DIR=" + source_dir.string());
        generators = (build / "dosgen" / "host" / "bin").string();
    }
    kit::outcome o = kit::run(in(tmp.path(), DOSGEN_CMAKE, configure));
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    kit::command n = in(build, DOSGEN_NINJA, {"-j4"});
    n.env = {march_1991};
    o = kit::run(n);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    o = kit::run(in(build, DOSGEN_NINJA, {"-t", "commands"}));
    EXPECT_NE(o.out.find(generators + "/pixsrc -i "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("bcc -ansi -Md"), std::string::npos) << o.out;

    const fs::path by_make = tmp / "by_make";
    ASSERT_NO_FATAL_FAILURE(copy_example(by_make));
    ASSERT_NO_FATAL_FAILURE(make_example(by_make, {"all"}));
    const kit::outcome host = kit::run(in(by_make, (by_make / "show").string()));
    ASSERT_EQ(host.status, 0) << host.err;
    std::string on_dos;
    ASSERT_NO_FATAL_FAILURE(show_on_dos(build, tmp / "dosbox", on_dos));
    EXPECT_EQ(first_difference(host.out, on_dos), "");

    // A drawing edited: bcc names no headers it reads, yet show.c, which includes the bitmap, is
    // compiled again, and SHOW.COM draws the new rows, not the old ones under a new version.
    const std::vector<std::string> edited = {
        "*..................*",
        ".******************.",
        "*.*.*.*.*.*.*.*.*.*.",
        "....................",
    };
    kit::write_file(src / "bitmap" / "wide.csr", wide_csr_of(edited));
    o = kit::run(n);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("show.c"), std::string::npos) << o.out;
    fs::remove(build / "OUT.TXT");
    ASSERT_NO_FATAL_FAILURE(show_on_dos(build, tmp / "dosbox", on_dos));
    expect_wide_section(on_dos, edited);
}

INSTANTIATE_TEST_SUITE_P(Kit, DosCMake, ::testing::Values(kit_from::source_tree, kit_from::installed),
                         [](const auto& info) { return std::string(name_of(info.param)); });

// What the generators write, in every form, compiled with a 16-bit int in strict C89. The test
// makes the files with the built programs in a fresh folder; key.h comes from keyprobe on a
// pseudo-terminal, with keys whose codes reach the top of the 16 bits.
class SixteenBitCompile : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (missing({"avr-gcc"}) != "")
            GTEST_SKIP() << "this test needs a C compiler whose int has 16 bits, and avr-gcc is "
                            "missing (Debian: apt-get install gcc-avr)";
        // The premise: int has 16 bits here, so that a value beyond it is out of range.
        kit::write_file(dir() / "int16.c", "typedef char int_has_16_bits[sizeof(int) == 2 ? 1 : -1];\n");
        const kit::outcome o = compile("int16.c");
        ASSERT_EQ(o.status, 0) << o.err;
    }

    const fs::path& dir() const { return tmp_.path(); }

    kit::outcome compile(const std::string& file, const std::vector<std::string>& defines = {}) const
    {
        std::vector<std::string> args = {"-std=c89", "-pedantic", "-Wall", "-Wextra",
                                         "-Wconversion", "-Wsign-conversion", "-Werror",
                                         // slopetab.c and ahdtbl.c are initialised flat; a
                                         // file alone uses none of its tables
                                         "-Wno-missing-braces", "-Wno-unused-variable"};
        args.insert(args.end(), defines.begin(), defines.end());
        args.insert(args.end(), {"-c", "-o", "out.o", file});
        return kit::run(in(dir(), in_path("avr-gcc"), args));
    }

    void generate(const std::string& program, const std::vector<std::string>& args = {},
                  const std::string& to = "") const
    {
        kit::command c = in(dir(), program, args);
        c.env = {march_1991};
        if (!to.empty())
            c.stdout_to = (dir() / to).string();
        const kit::outcome o = kit::run(c);
        ASSERT_EQ(o.status, 0) << program << ": " << o.err;
    }

private:
    kit::temp_dir tmp_;
};

// key.h from keyprobe, for keys with codes small and large: a letter, Ctrl+letter, Shift+Tab,
// F1, Alt+0 and Ctrl+PgUp (0x8100 and 0x8400: beyond a signed 16-bit int).
const struct {
    const char* name;
    const char* bytes; // what a terminal sends for the key
} probed[] = {
    {"K_A", "a"},           {"K_CTRL_S", "\x13"},          {"K_SHIFT_TAB", "\x1b[Z"},
    {"K_F1", "\x1bOP"},     {"K_ALT_0", "\x1b" "0"},       {"K_CTRL_PGUP", "\x1b[5;5~"},
};

TEST_F(SixteenBitCompile, EveryGeneratedFormCompilesCleanly)
{
    fs::create_directory(dir() / "bitmap");
    kit::write_file(dir() / "wide.csr", wide_csr);
    generate("pixsrc", {"wide.csr", "bytes"});
    generate("pixsrc", {"-i", "wide.csr", "words"});
    generate("pixsrc", {"-s", "wide.csr", "shared_bytes"});
    generate("pixsrc", {"-i", "-s", "wide.csr", "shared_words"});
    generate("keytab", {}, "keytab.c");
    generate("slopetab", {}, "slopetab.c");
    generate("barbtab");
    generate("stampgen", {"2", "13"});

    std::string def, uses;
    for (const auto& k : probed) {
        def += std::string(k.name) + "\n";
        uses += std::string("  ") + k.name + ",\n";
    }
    kit::write_file(dir() / "keyname.def", def);
    {
        kit::command c = in(dir(), "keyprobe");
        c.env = {"TERM"}; // a terminal of no known kind: asked nothing
        kit::pty_session s(c);
        for (const auto& k : probed) {
            ASSERT_TRUE(s.wait_for(std::string("Type ") + k.name)) << s.screen();
            s.type(k.bytes);
        }
        const kit::outcome o = s.wait();
        ASSERT_EQ(o.status, 0) << o.err;
    }
    const std::string key_h = kit::read_file(dir() / "key.h");
    for (const char* line : {"#define K_ALT_0\t\t\t0x8100\n", "#define K_CTRL_PGUP\t\t0x8400\n"})
        ASSERT_NE(key_h.find(line), std::string::npos) << key_h;
    // key.h used both ways: its defines as key codes, its second half as the table builder.
    kit::write_file(dir() / "key_defines.c",
                    "#include \"key.h\"\nunsigned key_codes[] = {\n" + uses + "  ctrl('Z')\n};\n");
    kit::write_file(dir() / "key_table.c",
                    "struct key { const char *upper, *lower; unsigned upper_code, lower_code; };\n"
                    "#define KEY(u, l, uc, lc) { #u, #l, uc, lc },\n"
                    "struct key key_table[] = {\n#include \"key.h\"\n};\n");

    const struct {
        std::string file;
        std::vector<std::string> defines;
    } files[] = {
        {"bitmap/bytes.c", {}},
        {"bitmap/words.c", {}},
        {"bitmap/shared_bytes.c", {}},
        {"bitmap/shared_bytes.c", {"-DEXTERN_BITMAP_DECL"}},
        {"bitmap/shared_words.c", {}},
        {"bitmap/shared_words.c", {"-DEXTERN_BITMAP_DECL"}},
        {"key_defines.c", {}},
        {"key_table.c", {}},
        {"keytab.c", {}},
        {"slopetab.c", {}},
        {"ahdtbl.c", {}},
        {"version.c", {}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file + (f.defines.empty() ? "" : " " + f.defines[0]));
        const kit::outcome o = compile(f.file, f.defines);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
    }
}

// ---- key.h against the BIOS keyboard read on DOS --------------------------------------------

// The keys typed (xdotool's names): the example's and the awkward ones (the codes 0x8100 to
// 0x8400 and 0xf00, Ctrl+Enter and Ctrl+Backspace, and Ctrl+F1 and Ctrl+F10, which DOSBox
// keeps for itself unless its key bindings say otherwise).
const struct {
    const char* name;
    const char* key;
} bios_keys[] = {
    {"K_ESC", "Escape"},          {"K_ENTER", "Return"},        {"K_BACKSPACE", "BackSpace"},
    {"K_TAB", "Tab"},             {"K_F1", "F1"},               {"K_SHIFT_F2", "shift+F2"},
    {"K_CTRL_F3", "ctrl+F3"},     {"K_ALT_F4", "alt+F4"},       {"K_UP", "Up"},
    {"K_DOWN", "Down"},           {"K_HOME", "Home"},           {"K_DEL", "Delete"},
    {"K_CTRL_PAGE_DOWN", "ctrl+Next"}, {"K_ALT_Q", "alt+q"},    {"K_ALT_X", "alt+x"},
    {"K_CTRL_S", "ctrl+s"},       {"K_ALT_0", "alt+0"},         {"K_ALT_MINUS", "alt+minus"},
    {"K_ALT_EQUALS", "alt+equal"}, {"K_CTRL_PGUP", "ctrl+Prior"}, {"K_SHIFT_TAB", "shift+Tab"},
    {"K_CTRL_ENTER", "ctrl+Return"}, {"K_CTRL_BACKSPACE", "ctrl+BackSpace"},
    {"K_CTRL_F1", "ctrl+F1"},     {"K_CTRL_F10", "ctrl+F10"},
};

// DOSBox's key bindings, in its mapper file's form: every key typed here and the modifiers as
// keys of the emulated keyboard, bound by their SDL key symbols, and nothing else. DOSBox's own
// functions (the mapper on Ctrl+F1, the mouse capture on Ctrl+F10, ...) are left unbound.
std::string dosbox_key_bindings()
{
    std::string map;
    auto bind = [&](const std::string& event, int sym) {
        map.append("key_").append(event).append(" \"key ").append(std::to_string(sym)).append("\"\n");
    };
    for (char c = 'a'; c <= 'z'; c++)
        bind(std::string(1, c), c);
    for (char c = '0'; c <= '9'; c++)
        bind(std::string(1, c), c);
    for (int f = 1; f <= 12; f++)
        bind(std::string(1, 'f').append(std::to_string(f)), 281 + f);
    const struct {
        const char* event;
        int sym;
    } others[] = {
        {"esc", 27},     {"enter", 13},    {"bspace", 8},     {"tab", 9},       {"space", 32},
        {"minus", 45},   {"equals", 61},   {"up", 273},       {"down", 274},    {"right", 275},
        {"left", 276},   {"insert", 277},  {"home", 278},     {"end", 279},     {"pageup", 280},
        {"pagedown", 281}, {"delete", 127}, {"rshift", 303},  {"lshift", 304},  {"rctrl", 305},
        {"lctrl", 306},  {"ralt", 307},    {"lalt", 308},
    };
    for (const auto& o : others)
        bind(o.event, o.sym);
    return map;
}

// The DOS program: waits for each key with INT 16h function 00h and writes, per key, its name,
// the code key.h records for it and the code that the read gives, as keyprobe records one (the
// character code when it is not 0, else the whole 16-bit code). READY.TXT says it is reading.
std::string keyread_c()
{
    std::string names, codes;
    for (const auto& k : bios_keys) {
        names += std::string("    \"") + k.name + "\",\n";
        codes += std::string("    ") + k.name + ",\n";
    }
    return "#include <stdio.h>\n#include <dos.h>\n#include \"key.h\"\n\n"
           "static char *names[] = {\n" + names + "};\n"
           "static unsigned recorded[] = {\n" + codes + "};\n"
           "#define N_KEYS (sizeof recorded / sizeof recorded[0])\n\n"
           "static unsigned bios_read(void)\n{\n"
           "    union REGS r;\n    r.h.ah = 0;\n    int86(0x16, &r, &r);\n"
           "    return r.h.al ? r.h.al : r.x.ax;\n}\n\n"
           "int main(void)\n{\n"
           "    static unsigned read[N_KEYS];\n    unsigned i;\n    FILE *f;\n\n"
           "    f = fopen(\"READY.TXT\", \"w\");\n    fclose(f);\n"
           "    for (i = 0; i < N_KEYS; i++)\n        read[i] = bios_read();\n"
           "    f = fopen(\"KEYS.TXT\", \"w\");\n"
           "    for (i = 0; i < N_KEYS; i++)\n"
           "        fprintf(f, \"%s 0x%02x 0x%02x\\n\", names[i], recorded[i], read[i]);\n"
           "    fclose(f);\n    return 0;\n}\n";
}

TEST(DosTarget, KeyHHoldsTheCodesTheBiosKeyboardReadGives)
{
    const std::string tool = missing({"Xvfb", "xterm", "xdotool", "bcc", "as86", "ld86", "dosbox"});
    if (!tool.empty())
        GTEST_SKIP() << "this test needs Xvfb, xterm, xdotool, bcc and dosbox, and " << tool
                     << " is missing (Debian: apt-get install xvfb xterm xdotool bcc bin86 "
                        "elks-libc dosbox)";
    kit::temp_dir tmp;
    const fs::path dir = tmp / "c";
    fs::create_directory(dir);
    std::string def;
    for (const auto& k : bios_keys)
        def += std::string(k.name) + "\n";
    kit::write_file(dir / "keyname.def", def);

    kit::background running;
    const std::string display = kit::start_display(running, tmp.path());
    ASSERT_NE(display, "") << "Xvfb did not start: " << kit::read_file(tmp / "xvfb.log");
    const fs::path log = tmp / "tools.log";
    auto xdotool = [&](const std::vector<std::string>& args, std::string* out = nullptr) {
        kit::command c = in(tmp.path(), in_path("xdotool"), args);
        c.env = {"DISPLAY=" + display};
        c.time_limit = 10s;
        const kit::outcome o = kit::run(c);
        if (out)
            *out = o.out;
        return o.status == 0;
    };
    // Gives the keyboard focus to the last window of the class (there is no window manager;
    // xdotool's --window would send synthetic events, which xterm ignores).
    auto focus = [&](const std::string& window_class) {
        std::string windows;
        return xdotool({"search", "--sync", "--class", window_class}, &windows) &&
               !kit::lines(windows).empty() &&
               xdotool({"windowfocus", "--sync", kit::lines(windows).back()});
    };

    // keyprobe in xterm's default settings (HOME the test's folder: no resources of the user's),
    // its log showing what keyprobe writes to it.
    kit::command xterm = in(dir, in_path("xterm"), {"-l", "-lf", (tmp / "xterm.log").string(), "-e"});
    for (const auto& word : kit::command_line(in(dir, "keyprobe")))
        xterm.args.push_back(word);
    // The tests' own terminal descriptions, for xterm and for keyprobe in it.
    xterm.env = {"DISPLAY=" + display, "HOME=" + tmp.path().string(), "XENVIRONMENT", "XAPPLRESDIR",
                 "XUSERFILESEARCHPATH", "TERMINFO=" + kit::terminfo().string(), "TERMINFO_DIRS",
                 "TERMCAP", "LC_ALL=C", "LANG", "LANGUAGE"};
    const pid_t xterm_pid = running.start(xterm, log);
    std::size_t at = 0;
    ASSERT_TRUE(kit::wait_in_file(tmp / "xterm.log", std::string("Type ") + bios_keys[0].name, at,
                                  running, xterm_pid))
        << "no first prompt: " << kit::read_file(log);
    at = 0;
    ASSERT_TRUE(focus("xterm"));
    for (const auto& k : bios_keys) {
        const std::string prompt = "Type " + std::string(k.name) + std::string(13, ' ');
        ASSERT_TRUE(kit::wait_in_file(tmp / "xterm.log", prompt, at, running, xterm_pid))
            << "no prompt for " << k.name;
        ASSERT_TRUE(xdotool({"key", k.key})) << "xdotool could not type " << k.name;
    }
    ASSERT_EQ(running.wait(xterm_pid, 10s), 0) << "xterm did not end after the last key";

    // The DOS program, built with that key.h, in DOSBox on the same display.
    kit::write_file(dir / "keyread.c", keyread_c());
    const kit::outcome cc = kit::run(in(dir, in_path("bcc"), {"-ansi", "-Md", "-o", "KEYREAD.COM", "keyread.c"}));
    ASSERT_EQ(cc.status, 0) << cc.out << cc.err;
    kit::write_file(tmp / "dosbox.map", dosbox_key_bindings());
    kit::command d = dosbox_command(dir, tmp / "dosbox", "KEYREAD.COM",
                                    "usescancodes=false\nmapperfile=" + (tmp / "dosbox.map").string() + "\n");
    d.env.push_back("DISPLAY=" + display);
    const pid_t dosbox_pid = running.start(d, tmp / "dosbox.log");
    at = 0;
    const auto ready = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(dir / "READY.TXT") && std::chrono::steady_clock::now() < ready &&
           running.wait(dosbox_pid, 0ms) < 0)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(dir / "READY.TXT")) << "KEYREAD.COM did not start: " << kit::read_file(tmp / "dosbox.log");
    ASSERT_TRUE(focus("dosbox"));
    for (const auto& k : bios_keys) {
        ASSERT_TRUE(xdotool({"key", k.key})) << "xdotool could not type " << k.name;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(running.wait(dosbox_pid, 20s), 0) << "DOSBox did not end after the last key: "
                                                << kit::read_file(tmp / "dosbox.log");
    ASSERT_TRUE(fs::exists(dir / "KEYS.TXT")) << kit::read_file(tmp / "dosbox.log");

    const std::vector<std::string> got = kit::lines(crlf_as_lf(kit::read_file(dir / "KEYS.TXT")));
    ASSERT_EQ(got.size(), std::size(bios_keys));
    for (std::size_t i = 0; i < got.size(); i++) {
        SCOPED_TRACE(got[i]);
        char name[64], recorded[16], read[16];
        ASSERT_EQ(std::sscanf(got[i].c_str(), "%63s %15s %15s", name, recorded, read), 3);
        EXPECT_EQ(std::string(name), bios_keys[i].name);
        EXPECT_EQ(std::string(recorded), std::string(read)) << "key.h against the BIOS read";
    }
}

} // namespace
