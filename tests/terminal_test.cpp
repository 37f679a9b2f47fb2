// keyprobe in real terminals (xterm, rxvt-unicode, st, mlterm), each in its default settings on
// a virtual X display: the keys are typed as X key presses (XTEST), each once its prompt has
// reached the terminal, so the key reports that keyprobe asked for are the ones the terminal
// sends. keyprobe runs behind tty_relay, which shows when a prompt has reached the terminal
// and, for the slow link, delays what passes each way. Needs Xvfb and xdotool, and skips each
// terminal that is missing. Every process it starts is stopped by its id, whatever the outcome.
#include "harness.h"
#include "harness_posix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A key name, the keys typed for it (xdotool's key names or X key codes, in one call), and the
// code that the BIOS standard read gives for that key, as keyprobe records it.
struct key_typed {
    const char* name;
    std::vector<std::string> keys;
    const char* code;
};

// The keypad by its X key codes, which are the same keys with Num Lock off and on (a key name
// would have xdotool add the modifiers that give it): 79 7 Home, 80 8 Up, 81 9 PgUp, 83 4 Left,
// 85 6 Right, 87 1 End, 88 2 Down, 89 3 PgDn, 90 0 Ins, 91 . Del, 104 Enter, 106 /, 63 *, 82 -,
// 86 +. Num Lock is off when the display starts.
const std::vector<key_typed> keypad = {
    {"K_KP_HOME", {"79"}, "0x4700"}, {"K_KP_UP", {"80"}, "0x4800"},
    {"K_KP_PGUP", {"81"}, "0x4900"}, {"K_KP_LEFT", {"83"}, "0x4b00"},
    {"K_KP_RIGHT", {"85"}, "0x4d00"}, {"K_KP_END", {"87"}, "0x4f00"},
    {"K_KP_DOWN", {"88"}, "0x5000"}, {"K_KP_PGDN", {"89"}, "0x5100"},
    {"K_KP_INSERT", {"90"}, "0x5200"}, {"K_KP_DELETE", {"91"}, "0x5300"},
    {"K_KP_ENTER", {"104"}, "0x0d"}, {"K_KP_SLASH", {"106"}, "0x2f"},
    {"K_KP_STAR", {"63"}, "0x2a"}, {"K_KP_MINUS", {"82"}, "0x2d"}, {"K_KP_PLUS", {"86"}, "0x2b"},
    {"K_KP_7", {"Num_Lock", "79"}, "0x37"}, {"K_KP_8", {"80"}, "0x38"},
    {"K_KP_3", {"89"}, "0x33"}, {"K_KP_0", {"90"}, "0x30"}, {"K_KP_PERIOD", {"91"}, "0x2e"},
    {"K_KP_ENTER_NUM", {"104"}, "0x0d"}, {"K_KP_PLUS_NUM", {"86", "Num_Lock"}, "0x2b"},
};

// What every terminal here delivers.
const std::vector<key_typed> everywhere = {
    {"K_A", {"a"}, "0x61"},
    {"K_SHIFT_A", {"shift+a"}, "0x41"},
    {"K_CTRL_A", {"ctrl+a"}, "0x01"},
    {"K_ALT_A", {"alt+a"}, "0x1e00"},
    {"K_CTRL_Z", {"ctrl+z"}, "0x1a"},
    {"K_ALT_Z", {"alt+z"}, "0x2c00"},
    {"K_ALT_X", {"alt+x"}, "0x2d00"},
    {"K_ALT_1", {"alt+1"}, "0x7800"},
    {"K_ALT_0", {"alt+0"}, "0x8100"},
    {"K_ALT_MINUS", {"alt+minus"}, "0x8200"},
    {"K_F1", {"F1"}, "0x3b00"},
    {"K_F4", {"F4"}, "0x3e00"},
    {"K_F5", {"F5"}, "0x3f00"},
    {"K_F10", {"F10"}, "0x4400"},
    {"K_SHIFT_F10", {"shift+F10"}, "0x5d00"},
    {"K_CTRL_F5", {"ctrl+F5"}, "0x6200"},
    {"K_CTRL_F10", {"ctrl+F10"}, "0x6700"},
    {"K_ALT_F1", {"alt+F1"}, "0x6800"},
    {"K_ALT_F4", {"alt+F4"}, "0x6b00"},
    {"K_ALT_F5", {"alt+F5"}, "0x6c00"},
    {"K_ALT_F10", {"alt+F10"}, "0x7100"},
    {"K_CTRL_LEFT", {"ctrl+Left"}, "0x7300"},
    {"K_CTRL_RIGHT", {"ctrl+Right"}, "0x7400"},
    {"K_CTRL_END", {"ctrl+End"}, "0x7500"},
    {"K_CTRL_PGUP", {"ctrl+Prior"}, "0x8400"},
    {"K_CTRL_PGDN", {"ctrl+Next"}, "0x7600"},
    {"K_UP", {"Up"}, "0x4800"},
    {"K_INSERT", {"Insert"}, "0x5200"},
    {"K_DELETE", {"Delete"}, "0x5300"},
    {"K_ESC", {"Escape"}, "0x1b"},
    {"K_AFTER_F12", {"F12", "b"}, "0x62"}, // F12: never returned, so the next key counts
    {"K_ENTER", {"Return"}, "0x0d"},
    {"K_BACKSPACE", {"BackSpace"}, "0x08"},
    {"K_TAB", {"Tab"}, "0x09"},
    {"K_SHIFT_TAB", {"shift+Tab"}, "0xf00"},
};

struct terminal_program {
    const char* name;         // of the test
    const char* program;      // started with -e and the command line
    const char* window_class; // for xdotool's search
    const char* package;      // the Debian package that has it
    std::vector<key_typed> own; // what it delivers beside everywhere and keypad
};

// The keys each terminal tells apart where others cannot (the manual page says which and why).
const terminal_program terminals[] = {
    {"xterm", "xterm", "xterm", "xterm", {
        {"K_SHIFT_F1", {"shift+F1"}, "0x5400"}, {"K_SHIFT_F4", {"shift+F4"}, "0x5700"},
        {"K_SHIFT_F5", {"shift+F5"}, "0x5800"}, {"K_CTRL_F1", {"ctrl+F1"}, "0x5e00"},
        {"K_CTRL_F4", {"ctrl+F4"}, "0x6100"}, {"K_CTRL_HOME", {"ctrl+Home"}, "0x7700"},
        {"K_CTRL_KP_HOME", {"ctrl+79"}, "0x7700"}, {"K_CTRL_ENTER", {"ctrl+Return"}, "0x0a"},
        {"K_CTRL_BACKSPACE", {"ctrl+BackSpace"}, "0x7f"}, {"K_CTRL_MINUS", {"ctrl+minus"}, "0x1f"},
    }},
    {"rxvt_unicode", "urxvt", "urxvt", "rxvt-unicode", {
        {"K_SHIFT_F4", {"shift+F4"}, "0x5700"}, {"K_SHIFT_F5", {"shift+F5"}, "0x5800"},
        {"K_CTRL_F1", {"ctrl+F1"}, "0x5e00"}, {"K_CTRL_F4", {"ctrl+F4"}, "0x6100"},
        {"K_CTRL_HOME", {"ctrl+Home"}, "0x7700"}, {"K_CTRL_KP_HOME", {"ctrl+79"}, "0x7700"},
        {"K_CTRL_KP_PGDN", {"ctrl+89"}, "0x7600"}, {"K_CTRL_MINUS", {"ctrl+minus"}, "0x1f"},
    }},
    {"st", "st", "st", "stterm", {
        {"K_SHIFT_F1", {"shift+F1"}, "0x5400"}, {"K_SHIFT_F4", {"shift+F4"}, "0x5700"},
        {"K_SHIFT_F5", {"shift+F5"}, "0x5800"}, {"K_CTRL_F1", {"ctrl+F1"}, "0x5e00"},
        {"K_CTRL_F4", {"ctrl+F4"}, "0x6100"},
    }},
    {"mlterm", "mlterm", "mlterm", "mlterm", {
        {"K_CTRL_HOME", {"ctrl+Home"}, "0x7700"}, {"K_CTRL_KP_HOME", {"ctrl+79"}, "0x7700"},
        {"K_CTRL_ENTER", {"ctrl+Return"}, "0x0a"}, {"K_CTRL_BACKSPACE", {"ctrl+BackSpace"}, "0x7f"},
        {"K_CTRL_MINUS", {"ctrl+minus"}, "0x1f"}, {"K_SHIFT_F6", {"shift+F6"}, "0x5900"},
        {"K_CTRL_F6", {"ctrl+F6"}, "0x6300"},
    }},
};

// keyprobe in a terminal on a display of its own, behind tty_relay, in folder dir; the relay's
// files in dir/relay.
class terminal_session {
public:
    // typed_ahead: keyprobe starts once the first key has been typed (type()).
    terminal_session(const kit::temp_dir& dir, const terminal_program& t, int delay_ms,
                     bool typed_ahead = false)
        : dir_(dir.path()), relay_(dir / "relay")
    {
        std::filesystem::create_directory(relay_);
        display_ = kit::start_display(running_, dir.path());
        if (display_.empty())
            throw std::runtime_error("Xvfb did not start: " + kit::read_file(dir / "xvfb.log"));
        // The terminal's own defaults: no resources or settings of the user's (HOME is the
        // test's folder); the tests' own terminal descriptions, for the terminal and for
        // keyprobe in it.
        env_ = {"DISPLAY=" + display_, "HOME=" + dir.path().string(), "XENVIRONMENT",
                "XAPPLRESDIR", "XUSERFILESEARCHPATH", "TERMINFO=" + kit::terminfo().string(),
                "TERMINFO_DIRS", "TERMCAP", "LC_ALL=C", "LANG", "LANGUAGE", "TMUX", "STY"};
        tools_ = dir / "tools.log";

        std::vector<std::string> relay_args = {std::to_string(delay_ms), relay_.string()};
        if (typed_ahead)
            relay_args.insert(relay_args.begin(), "-k");
        kit::command relay = kit::in(dir.path(), kit::program("tty_relay"), relay_args);
        relay.for_target = true;
        std::vector<std::string> args = {"-e"};
        for (const auto& word : kit::command_line(relay))
            args.push_back(word);
        for (const auto& word : kit::command_line(kit::in(dir.path(), "keyprobe")))
            args.push_back(word);
        terminal_ = running_.start(kit::in(dir.path(), kit::in_path(t.program), args, env_), tools_);

        // No window manager: the window gets the keyboard focus from xdotool. (xdotool's
        // --window would send synthetic events, which terminals ignore.)
        const auto windows = dir / "windows";
        if (!running_.run(xdotool({"search", "--sync", "--onlyvisible", "--class", t.window_class}),
                          windows))
            throw std::runtime_error("no window of " + std::string(t.program) +
                                     "; it said: " + kit::read_file(tools_));
        const auto found = kit::lines(kit::read_file(windows));
        if (found.empty() || !running_.run(xdotool({"windowfocus", "--sync", found.back()}), tools_))
            throw std::runtime_error("cannot focus the window: " + kit::read_file(tools_));
    }

    // Waits until what reached the terminal from keyprobe has text after the place of the last
    // text found there.
    bool wait_shown(const std::string& text)
    {
        return kit::wait_in_file(relay_ / "shown", text, shown_at_, running_, terminal_);
    }

    // Types keys on the terminal's keyboard, in one call of xdotool.
    bool type(const std::vector<std::string>& keys)
    {
        std::vector<std::string> args = {"key"};
        args.insert(args.end(), keys.begin(), keys.end());
        return running_.run(xdotool(args), tools_);
    }

    // Waits for keyprobe's run to end: true once the relay has written its status, the last
    // thing it does before it ends (within 20 seconds). The terminal's own end is not waited
    // for: mlterm, on a busy machine, now and then stays open with its program gone (no child
    // left, waiting in poll) for as long as it is let; the session stops it with the rest.
    bool ended()
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            const bool gone = running_.wait(terminal_, 0ms) >= 0; // read the file after this
            if (relay_file("status").find('\n') != std::string::npos)
                return true;
            if (gone || std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(10ms);
        }
    }

    std::string relay_file(const std::string& name) const
    {
        return std::filesystem::exists(relay_ / name) ? kit::read_file(relay_ / name) : "";
    }
    std::string tools() const { return kit::read_file(tools_); }

private:
    // xdotool with args, on the terminal's display.
    kit::command xdotool(const std::vector<std::string>& args) const
    {
        return kit::in(dir_, kit::in_path("xdotool"), args, env_);
    }

    std::filesystem::path dir_, relay_, tools_;
    kit::background running_;
    std::string display_;
    std::vector<std::string> env_;
    pid_t terminal_ = -1;
    std::size_t shown_at_ = 0;
};

// The line of key.h that records code for name.
std::string define_line(const std::string& name, const std::string& code)
{
    return "#define " + name + std::string(3 - name.size() / 8, '\t') + code;
}

std::string skip_reason(const terminal_program& t)
{
    for (const char* tool : {"Xvfb", "xdotool", t.program})
        if (kit::in_path(tool).empty())
            return std::string("this test needs Xvfb, xdotool and ") + t.program + ", and " +
                   tool + " is missing (Debian: apt-get install xvfb xdotool " + t.package + ")";
    return "";
}

class KeyProbeInTerminal : public testing::TestWithParam<terminal_program> {};

// A terminal in a test's messages: by its name.
[[maybe_unused]] void PrintTo(const terminal_program& t, std::ostream* os)
{
    *os << t.name;
}

TEST_P(KeyProbeInTerminal, KeysTypedOnARealTerminal)
{
    const terminal_program& t = GetParam();
    if (const std::string reason = skip_reason(t); !reason.empty())
        GTEST_SKIP() << reason;

    std::vector<key_typed> keys = everywhere;
    keys.insert(keys.end(), t.own.begin(), t.own.end());
    keys.insert(keys.end(), keypad.begin(), keypad.end());
    kit::temp_dir dir;
    std::string def;
    for (const auto& k : keys)
        def += std::string(k.name) + "\n";
    kit::write_file(dir / "keyname.def", def);

    terminal_session term(dir, t, 0);
    for (const auto& k : keys) {
        ASSERT_TRUE(term.wait_shown("Type " + std::string(k.name) + std::string(13, ' ')))
            << "no prompt for " << k.name << "; keyprobe wrote "
            << kit::printable(term.relay_file("written"))
            << "; the terminal and the tools said: " << term.tools();
        ASSERT_TRUE(term.type(k.keys)) << "xdotool could not type " << k.name;
    }
    ASSERT_TRUE(term.ended()) << "keyprobe did not end after the last key";
    EXPECT_EQ(term.relay_file("status"), "0\n");

    const auto lines = kit::lines(kit::read_file(dir / "key.h"));
    ASSERT_GT(lines.size(), 4 + keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(lines[4 + i], define_line(keys[i].name, keys[i].code));
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyProbeInTerminal, testing::ValuesIn(terminals),
                         [](const auto& info) { return std::string(info.param.name); });

// The terminal's answers to the relay after the end, as a terminal given back its modes gives
// them: Alt not as an ESC prefix, normal cursor keys, numeric keypad, modifyOtherKeys off.
constexpr std::string_view modes_given_back = "\x1b[?1036;2$y\x1b[?1;2$y\x1b[?66;2$y\x1b[>4;0m";

// keyprobe in xterm over a link that delays each direction by 150 ms, as an ssh connection
// may: whatever the dialogue, no answer of the terminal is left for the shell, and answers that
// come late still set the modes for the keys after them.
TEST(KeyProbeOverASlowLink, NoAnswerReachesTheShell)
{
    const terminal_program& xterm = terminals[0];
    if (const std::string reason = skip_reason(xterm); !reason.empty())
        GTEST_SKIP() << reason;
    const struct {
        const char* what;
        std::optional<std::string> def; // keyname.def; none: missing
        const char* status;
        std::vector<key_typed> keys;
        bool ahead; // the key typed before keyprobe starts, so before it asks the terminal
    } cases[] = {
        {"keyname.def missing", std::nullopt, "3\n", {}, false},
        {"keyname.def empty", "", "0\n", {}, false},
        {"a key typed ahead", "K_A\n", "0\n", {{"K_A", {"a"}, "0x61"}}, true},
        {"keys typed at their prompts", "K_A\nK_ALT_X\nK_CTRL_ENTER\n", "0\n",
         {{"K_A", {"a"}, "0x61"}, {"K_ALT_X", {"alt+x"}, "0x2d00"},
          {"K_CTRL_ENTER", {"ctrl+Return"}, "0x0a"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::temp_dir dir;
        if (c.def)
            kit::write_file(dir / "keyname.def", *c.def);
        terminal_session term(dir, xterm, 150, c.ahead);
        for (const auto& k : c.keys) {
            const std::string prompt = "Type " + std::string(k.name) + std::string(13, ' ');
            // The first key once the queries after its prompt have reached xterm too (the last
            // of them is primary device attributes), as a person types it.
            const bool first = &k == &c.keys.front();
            ASSERT_TRUE(c.ahead ||
                        (term.wait_shown(prompt) && (!first || term.wait_shown("\x1b[c"))))
                << "no prompt for " << k.name << "; keyprobe wrote "
            << kit::printable(term.relay_file("written")) << "; xterm and the tools said: "
            << term.tools();
            ASSERT_TRUE(term.type(k.keys)) << "xdotool could not type " << k.name;
        }
        ASSERT_TRUE(term.ended()) << "keyprobe did not end in xterm";
        EXPECT_EQ(term.relay_file("status"), c.status);
        EXPECT_EQ(kit::printable(term.relay_file("after")), "")
            << "the shell would read what reached the terminal after keyprobe";
        EXPECT_EQ(kit::printable(term.relay_file("modes").substr(0, modes_given_back.size())),
                  kit::printable(std::string(modes_given_back)));
        if (c.keys.empty())
            continue;
        const auto lines = kit::lines(kit::read_file(dir / "key.h"));
        ASSERT_GT(lines.size(), 4 + c.keys.size());
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(lines[4 + i], define_line(c.keys[i].name, c.keys[i].code));
    }
}

} // namespace
