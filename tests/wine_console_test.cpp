// keyprobe.exe of the Windows build on wine's console, on a pseudo-terminal: wine turns what the
// terminal sends into the console's key events, so the whole Windows keyboard and console path
// runs, from ReadConsoleInputW to key.h. Skipped when wine or keyprobe.exe is missing.
#include "harness.h"
#include "harness_posix.h"

#include <gtest/gtest.h>

#include <string>
#include <termios.h>
#include <thread>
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
    kit::command on_terminal() const
    {
        return kit::in(dir.path(), "/bin/sh", {"-c", "exec \"$0\" \"$1\" </dev/tty >/dev/tty", wine, keyprobe_exe},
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

} // namespace
