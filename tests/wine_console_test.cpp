// keyprobe.exe of the Windows build on wine's console, on a pseudo-terminal: wine turns what the
// terminal sends into the console's key events, so the whole Windows keyboard and console path
// runs, from ReadConsoleInputW to key.h. Skipped when wine or keyprobe.exe is missing. Then the
// Windows build's ZIP file as a user gets it: unpacked into a folder whose name has a space and a
// letter beyond ASCII, its programs run under wine and its CMake package found from there.
#include "harness.h"
#include "harness_posix.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include <string>
#include <termios.h>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kit::read_file;
using kit::write_file;

const std::string wine = DOSGEN_WINE;
const std::string keyprobe_exe = DOSGEN_WINDOWS_BIN_DIR "/keyprobe.exe";

// The first run in a fresh wine prefix sets the prefix up, which takes a while.
constexpr auto first_prompt_wait = std::chrono::minutes(3);

// wine's console switches the terminal out of line mode only when a program first reads from
// it, which may be just after the prompt is on the screen: keys typed before then would be
// taken by the terminal's own line editing. So the first key waits for that.
bool console_reads_keys(const kit::pty_session& s)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((s.settings().c_lflag & ICANON) != 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class WineConsole : public ::testing::Test {
protected:
    kit::temp_dir dir;

    void SetUp() override
    {
        if (wine.empty() || !fs::exists(wine))
            GTEST_SKIP() << "wine is not installed";
        if (!fs::exists(keyprobe_exe))
            GTEST_SKIP() << keyprobe_exe << " is not built (cmake --workflow --preset windows)";
    }

    std::vector<std::string> wine_env() const
    {
        // A UTF-8 locale: wine's console reads the terminal's bytes in the locale's encoding.
        return {"WINEPREFIX=" DOSGEN_WINE_PREFIX, "WINEDEBUG=-all", "TERM=xterm", "LC_ALL=C.UTF-8"};
    }

    // wine gives a program a console on the terminal only when its standard input and output
    // are that terminal, as for a program started at a shell prompt.
    kit::command on_terminal(const std::string& exe = keyprobe_exe) const
    {
        return kit::in(dir.path(), "/bin/sh", {"-c", "exec \"$0\" \"$1\" </dev/tty >/dev/tty", wine, exe},
                       wine_env());
    }
};

struct pressed {
    std::string name;   // the line in keyname.def; none is the beginning of another
    std::string bytes;  // what the terminal sends, which wine's console makes key events of
    std::string define; // the line of key.h
};

// Keys whose terminal bytes wine's console turns into the key events that Windows' own console
// gives for them.
const std::vector<pressed> keys = {
    {"K_LOWER_A", "a", "#define K_LOWER_A\t\t0x61"},
    {"K_CAPITAL_A", "A", "#define K_CAPITAL_A\t\t0x41"},
    {"K_ONE", "1", "#define K_ONE\t\t\t0x31"},
    {"K_ESC", "\x1b", "#define K_ESC\t\t\t0x1b"},
    {"K_ENTER", "\r", "#define K_ENTER\t\t\t0x0d"},
    {"K_BACKSPACE", "\x7f", "#define K_BACKSPACE\t\t0x08"},
    {"K_TAB", "\t", "#define K_TAB\t\t\t0x09"},
    {"K_SHIFT_TAB", "\x1b[Z", "#define K_SHIFT_TAB\t\t0xf00"},
    {"K_F1", "\x1bOP", "#define K_F1\t\t\t0x3b00"},
    {"K_SHIFT_F1", "\x1b[1;2P", "#define K_SHIFT_F1\t\t0x5400"},
    {"K_CTRL_F1", "\x1b[1;5P", "#define K_CTRL_F1\t\t0x5e00"},
    {"K_ALT_F1", "\x1b[1;3P", "#define K_ALT_F1\t\t0x6800"},
    {"K_UP", "\x1b[A", "#define K_UP\t\t\t0x4800"},
    {"K_DEL", "\x1b[3~", "#define K_DEL\t\t\t0x5300"},
    {"K_CTRL_PAGE_DOWN", "\x1b[6;5~", "#define K_CTRL_PAGE_DOWN\t0x7600"},
    {"K_ALT_Q", "\x1bq", "#define K_ALT_Q\t\t\t0x1000"},
    {"K_CTRL_A", "\x01", "#define K_CTRL_A\t\t0x01"},
    {"K_NUL", std::string(1, '\0'), "#define K_NUL\t\t\t0x300"}, // Ctrl+2
    {"K_ALT_CTRL_A", "\x1b\x01", "#define K_ALT_CTRL_A\t\t0x1e00"},
    {"K_E_ACUTE", "\xc3\xa9", "#define K_E_ACUTE\t\t0x82"},
    // F11 has no code: passed over, the next key counts.
    {"K_AFTER_F11", "\x1b[23~z", "#define K_AFTER_F11\t\t0x7a"},
};

TEST_F(WineConsole, KeysTypedOnTheTerminalGiveTheirCodes)
{
    std::string def;
    for (const auto& k : keys)
        def += k.name + "\n";
    write_file(dir / "keyname.def", def);

    kit::pty_session s(on_terminal());
    bool first = true;
    for (const auto& k : keys) {
        ASSERT_TRUE(s.wait_for("Type " + k.name, first ? first_prompt_wait : std::chrono::seconds(20)))
            << "no prompt for " << k.name << "; the screen has: " << kit::printable(s.screen());
        if (first) {
            ASSERT_TRUE(console_reads_keys(s)) << kit::printable(s.screen());
        }
        first = false;
        s.type(k.bytes);
    }
    const kit::outcome o = s.wait(std::chrono::seconds(60));
    EXPECT_EQ(o.status, 0) << o.err;

    const auto lines = kit::lines(read_file(dir / "key.h"));
    ASSERT_EQ(lines.size(), 4 + keys.size() + 6 + 26 + 10 + 1);
    // The program's own path, as wine hands it over, names the program that wrote the file.
    EXPECT_TRUE(lines[0].starts_with("/* KEY.H -- Key macros (generated by ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("keyprobe.exe) */")) << lines[0];
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(lines[4 + i], keys[i].define);
    EXPECT_EQ(lines[4 + keys.size()], "#else");
    EXPECT_EQ(lines.back(), "#endif");
}

// wine's console takes the terminal's interrupt character (Ctrl+C here) for a control event, as
// Windows' console does with Ctrl+Break: the run ends with the status of a program ended so
// (STATUS_CONTROL_C_EXIT, of which a POSIX parent sees the low byte), never 0, and leaves the
// folder as it was: no key.h, no temporary file.
TEST_F(WineConsole, ControlEventEndsTheRunWithAFailure)
{
    write_file(dir / "keyname.def", "K_FIRST\nK_SECOND\n");
    kit::pty_session s(on_terminal());
    ASSERT_TRUE(s.wait_for("Type K_FIRST", first_prompt_wait)) << kit::printable(s.screen());
    ASSERT_TRUE(console_reads_keys(s)) << kit::printable(s.screen());
    s.type("a");
    ASSERT_TRUE(s.wait_for("Type K_SECOND", std::chrono::seconds(20))) << kit::printable(s.screen());
    s.type("\x03");
    const kit::outcome o = s.wait(std::chrono::seconds(30));
    EXPECT_EQ(o.status, 0xC000013A & 0xff) << o.err;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"keyname.def"});
}

// After keyprobe.exe the console reads lines again as it did before: a command of the same
// console (cmd's set /p, which reads one line with echo) gets the whole line typed. Left in
// keyprobe's modes it would get one character and show none of them. Both when the run ends
// at its end, where the cursor has gone to the line below the last prompt, and when it ends
// early (no keyname.def, status 3).
TEST_F(WineConsole, ConsoleModesAreGivenBack)
{
    for (const bool with_names : {false, true}) {
        SCOPED_TRACE(with_names ? "after the dialogue" : "after status 3");
        kit::temp_dir run;
        fs::copy_file(keyprobe_exe, run / "keyprobe.exe");
        if (with_names)
            write_file(run / "keyname.def", "K_ESC\n");
        kit::command c = on_terminal();
        c.cwd = run.path();
        c.args = {"-c", "exec \"$0\" cmd /c \"$1\" </dev/tty >/dev/tty", wine,
                  "keyprobe.exe & set /p LINE=Line: & set LINE"};
        kit::pty_session s(c);
        if (with_names) {
            ASSERT_TRUE(s.wait_for("Type K_ESC", first_prompt_wait)) << kit::printable(s.screen());
            ASSERT_TRUE(console_reads_keys(s)) << kit::printable(s.screen());
            s.type("\x1b");
        }
        ASSERT_TRUE(s.wait_for("Line:", with_names ? std::chrono::seconds(20) : first_prompt_wait))
            << kit::printable(s.screen());
        ASSERT_TRUE(console_reads_keys(s)) << kit::printable(s.screen());
        if (with_names) {
            // cmd's prompt begins the line below keyprobe's last prompt.
            const std::string& screen = s.screen();
            const std::size_t prompt = screen.rfind("Type K_ESC"), line = screen.find("Line:", prompt);
            ASSERT_NE(line, std::string::npos) << kit::printable(screen);
            EXPECT_NE(screen.substr(prompt, line - prompt).find('\n'), std::string::npos)
                << kit::printable(screen.substr(prompt));
        }
        s.type("hello\r");
        EXPECT_TRUE(s.wait_for("hello", std::chrono::seconds(20))) << "no echo: " << kit::printable(s.screen());
        EXPECT_TRUE(s.wait_for("LINE=hello", std::chrono::seconds(20))) << kit::printable(s.screen());
        s.wait(std::chrono::seconds(30));
    }
}

// Without a console (no terminal at all) the run ends before key.h is opened.
TEST_F(WineConsole, NoConsoleIsStatusFour)
{
    write_file(dir / "keyname.def", "K_ESC\n");
    kit::command c = kit::in(dir.path(), wine, {keyprobe_exe}, wine_env());
    c.new_session = true;
    const kit::outcome o = kit::run(c);
    EXPECT_EQ(o.status, 4);
    EXPECT_TRUE(o.err.ends_with("keyprobe.exe: couldn't open the terminal\n")) << o.err;
    EXPECT_FALSE(fs::exists(dir / "key.h"));
}

// ---- The ZIP file of the Windows build ------------------------------------------------------

const std::string windows_zip = DOSGEN_WINDOWS_ZIP;

class WindowsZip : public WineConsole {
protected:
    fs::path kit_dir; // the unpacked folder of the ZIP file

    void SetUp() override
    {
        WineConsole::SetUp();
        if (IsSkipped())
            return;
        if (!fs::exists(windows_zip))
            GTEST_SKIP() << windows_zip << " is not made (cmake --workflow --preset windows)";
        const fs::path place = dir / kit::u8path("Kit f\xc3\xbcr DOS");
        fs::create_directory(place);
        const kit::outcome o = kit::run(kit::in(place, DOSGEN_CMAKE, {"-E", "tar", "xf", windows_zip}));
        ASSERT_EQ(o.status, 0) << o.err;
        const std::vector<fs::path> top{fs::directory_iterator(place), fs::directory_iterator()};
        ASSERT_EQ(top.size(), 1u);
        kit_dir = top.front();
        EXPECT_EQ(top.front().filename().string(), "dosgen-" DOSGEN_VERSION "-win64");
    }

    std::string exe(const std::string& program) const
    {
        return (kit_dir / "bin" / (program + ".exe")).string();
    }

    // program of the ZIP file under wine, in cwd.
    kit::outcome run_unpacked(const fs::path& cwd, const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& env = {}) const
    {
        std::vector<std::string> a = {exe(program)};
        a.insert(a.end(), args.begin(), args.end());
        std::vector<std::string> e = wine_env();
        e.insert(e.end(), env.begin(), env.end());
        return kit::run(kit::in(cwd, wine, a, e));
    }
};

// Every file below dir by its path, with its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), dir).string()] = read_file(entry.path());
    return files;
}

TEST_F(WindowsZip, HoldsEveryProgramThePagesAndTheExample)
{
    for (const auto& p : kit::all_programs) {
        EXPECT_TRUE(fs::is_regular_file(exe(p))) << p;
        const std::string page = read_file(kit_dir / "share/doc/dosgen" / (p + ".1.html"));
        EXPECT_NE(page.find("<html"), std::string::npos) << p;
        EXPECT_NE(page.find(p), std::string::npos) << p;
    }
    EXPECT_TRUE(fs::is_regular_file(kit_dir / "share/doc/dosgen/dosgen.7.html"));
    // The documents and the make fragment (their text is the source's, which may have moved on
    // since the ZIP file was made), and the example's files, less the checkout's own (.gitignore
    // and the like).
    for (const char* doc : {"share/doc/dosgen/README.md", "share/doc/dosgen/LICENSE", "share/dosgen/dosgen.mk"})
        EXPECT_GT(fs::file_size(kit_dir / doc), 0u) << doc;
    std::set<std::string> example, shipped;
    for (const auto& [name, text] : files_of(fs::path(DOSGEN_SOURCE_DIR) / "example"))
        if (!fs::path(name).filename().string().starts_with(".git"))
            example.insert(name);
    for (const auto& [name, text] : files_of(kit_dir / "share/doc/dosgen/example"))
        shipped.insert(name);
    EXPECT_EQ(shipped, example);
}

TEST_F(WindowsZip, EveryProgramAnswersHelpAndVersionAsTheLinuxBuilds)
{
    for (const auto& p : kit::all_programs) {
        for (const std::string option : {"--version", "--help"}) {
            SCOPED_TRACE(p + " " + option);
            const kit::outcome windows = run_unpacked(dir.path(), p, {option});
            const kit::outcome linux = kit::run(kit::in(dir.path(), p, {option}));
            EXPECT_EQ(windows.status, linux.status);
            EXPECT_EQ(windows.out, linux.out);
            EXPECT_EQ(windows.err, linux.err);
        }
    }
}

TEST_F(WindowsZip, TheGeneratorsWriteWhatTheLinuxBuildWritesOnTheExample)
{
    // The example's inputs as the ZIP file has them, once for each build.
    const fs::path windows = dir / "windows", linux = dir / "linux";
    for (const auto& d : {windows, linux})
        fs::copy(kit_dir / "share/doc/dosgen/example", d, fs::copy_options::recursive);
    // Each drawing in the form the example's Makefile gives its kind.
    std::vector<std::vector<std::string>> runs;
    for (const auto& entry : fs::directory_iterator(linux / "bitmap")) {
        const std::string name = entry.path().filename().string();
        std::string ext = name.substr(name.rfind('.') + 1);
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::vector<std::string> run = {"pixsrc"};
        if (ext == "csr")
            run.push_back("-i");
        else if (ext == "bmp")
            run.push_back("-s");
        run.push_back("bitmap/" + name);
        runs.push_back(run);
    }
    ASSERT_GE(runs.size(), 7u);
    runs.insert(runs.end(), {{"pixrules"}, {"keytab"}, {"slopetab"}, {"barbtab"}, {"stampgen", "2", "13"}});
    const std::vector<std::string> epoch = {"SOURCE_DATE_EPOCH=668182020"};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.front() + (r.size() > 1 ? " " + r.back() : ""));
        const std::vector<std::string> args(r.begin() + 1, r.end());
        const kit::outcome w = run_unpacked(windows, r.front(), args, epoch);
        const kit::outcome l = kit::run(kit::in(linux, r.front(), args, epoch));
        EXPECT_EQ(w.status, 0) << w.err;
        EXPECT_EQ(w.status, l.status);
        EXPECT_EQ(w.out, l.out);
        EXPECT_EQ(w.err, l.err);
    }
    const auto written = files_of(windows);
    EXPECT_EQ(written, files_of(linux));
    EXPECT_TRUE(written.contains("version.c") && written.contains("bitmap.dep") && written.contains("ahdtbl.c"));
}

TEST_F(WindowsZip, KeyprobeWritesTheExampleKeysOnWinesConsole)
{
    // The keys of the example's keyname.def, as an xterm sends them; key.h as the Linux build's
    // keyprobe wrote it for the example, but for the name of the program in its first line.
    const std::vector<std::pair<std::string, std::string>> typed = {
        {"K_ESC", "\x1b"},      {"K_ENTER", "\r"},         {"K_BACKSPACE", "\x7f"},   {"K_TAB", "\t"},
        {"K_F1", "\x1bOP"},     {"K_SHIFT_F2", "\x1b[1;2Q"}, {"K_CTRL_F3", "\x1b[1;5R"}, {"K_ALT_F4", "\x1b[1;3S"},
        {"K_UP", "\x1b[A"},     {"K_DOWN", "\x1b[B"},      {"K_HOME", "\x1b[H"},      {"K_DEL", "\x1b[3~"},
        {"K_CTRL_PAGE_DOWN", "\x1b[6;5~"}, {"K_ALT_Q", "\x1bq"}, {"K_ALT_X", "\x1bx"}, {"K_CTRL_S", "\x13"},
    };
    const fs::path example = kit_dir / "share/doc/dosgen/example";
    std::string names;
    for (const auto& [name, bytes] : typed)
        names += name + "\n";
    ASSERT_EQ(read_file(example / "keyname.def"), names);
    fs::copy_file(example / "keyname.def", dir / "keyname.def");

    kit::pty_session s(on_terminal(exe("keyprobe")));
    bool first = true;
    for (const auto& [name, bytes] : typed) {
        ASSERT_TRUE(s.wait_for("Type " + name, first ? first_prompt_wait : std::chrono::seconds(20)))
            << "no prompt for " << name << "; the screen has: " << kit::printable(s.screen());
        if (first) {
            ASSERT_TRUE(console_reads_keys(s)) << kit::printable(s.screen());
        }
        first = false;
        s.type(bytes);
    }
    const kit::outcome o = s.wait(std::chrono::seconds(60));
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::string> written = kit::lines(read_file(dir / "key.h"));
    std::vector<std::string> expected = kit::lines(read_file(example / "key.h"));
    ASSERT_FALSE(written.empty());
    EXPECT_TRUE(written.front().ends_with("keyprobe.exe) */")) << written.front();
    written.erase(written.begin());
    expected.erase(expected.begin());
    EXPECT_EQ(written, expected);
}

TEST_F(WindowsZip, TheCMakePackageFindsItsProgramsWhereverItIsUnpacked)
{
    // A project cross-compiled with mingw-w64 that finds the package in the unpacked folder: each
    // program resolves to its .exe there. (What stays untested here: CMake on Windows itself.)
    const fs::path project = dir / "consumer";
    fs::create_directory(project);
    std::string names;
    for (const auto& p : kit::all_programs)
        names += " " + p;
    write_file(project / "CMakeLists.txt",
               "cmake_minimum_required(VERSION 3.25)\n"
               "project(consumer C)\n"
               "find_package(dosgen " DOSGEN_VERSION " CONFIG REQUIRED)\n"
               "foreach(p" + names + ")\n"
               "  get_target_property(where dosgen::${p} LOCATION)\n"
               "  message(STATUS \"program ${p} at ${where}\")\n"
               "endforeach()\n");
    const kit::outcome o = kit::run(kit::in(
        project, DOSGEN_CMAKE,
        {"-S", ".", "-B", "build", "-G", "Ninja", "-DCMAKE_MAKE_PROGRAM=" DOSGEN_NINJA,
         "-DCMAKE_TOOLCHAIN_FILE=" + (fs::path(DOSGEN_SOURCE_DIR) / "cmake/windows-x86_64.cmake").string(),
         "-Ddosgen_DIR=" + (kit_dir / "lib/cmake/dosgen").string()}));
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    for (const auto& p : kit::all_programs) {
        const std::string line = "-- program " + p + " at " + exe(p) + "\n";
        EXPECT_NE(o.out.find(line), std::string::npos) << line << o.out;
    }
}

} // namespace
