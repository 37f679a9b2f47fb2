// The harness itself, where a fault would pass for a result: a program that was never run, or
// was lost before its end, gives no status at all; the runs start from an environment of their
// own; and bytes meant for a terminal are shown as text.
#include "harness.h"
#include "harness_posix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Refuses ptrace to this process and every process it starts from now on (EPERM), as a
// container's seccomp profile or a tracer already attached does.
bool refuse_ptrace()
{
    if (!kit::emulator().empty())
        return true; // an emulator of the user's space runs no tracer at all
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ptrace, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// What run(c) gives in a process of its own that set itself up with prepare: "status N" or
// "threw: <what>" (or "not prepared").
std::string run_in_a_process(const kit::command& c, bool (*prepare)())
{
    kit::temp_dir scratch;
    const fs::path said = scratch / "said";
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        std::string text;
        if (!prepare())
            text = "not prepared";
        else
            try {
                text = "status " + std::to_string(kit::run(c).status);
            } catch (const std::exception& e) {
                text = std::string("threw: ") + e.what();
            }
        try {
            kit::write_file(said, text);
        } catch (...) {
        }
        _exit(0);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return fs::exists(said) ? kit::read_file(said) : "the process said nothing";
}

bool nothing() { return true; }

// The child reaped behind the harness's back, as it is when SIGCHLD is ignored.
bool reap_children_unseen()
{
    return std::signal(SIGCHLD, SIG_IGN) != SIG_ERR;
}

TEST(Harness, ARunThatDidNotHappenFailsWithItsReason)
{
    kit::temp_dir dir;
    const struct {
        std::string what;
        kit::command c;
        bool (*prepare)();
        std::string reason; // in the text of the failure
    } cases[] = {
        {"a traced run where ptrace is refused",
         [&] {
             kit::command c = kit::in(dir.path(), "/bin/sh", {"-c", "echo hello"});
             c.signal_at_first_write = SIGTERM;
             return c;
         }(),
         refuse_ptrace, "ptrace refused"},
        {"a program that is not there", kit::in(dir.path(), (dir / "none").string()), nothing,
         "exec failed: No such file or directory"},
        {"a folder that is not there", kit::in(dir / "none", "/bin/sh", {"-c", "exit 0"}), nothing,
         "cannot change into its folder"},
        {"a child lost before its end", kit::in(dir.path(), "/bin/sh", {"-c", "exit 3"}),
         reap_children_unseen, "lost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string said = run_in_a_process(c.c, c.prepare);
        ASSERT_NE(said, "not prepared");
        EXPECT_TRUE(said.starts_with("threw: ")) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    }
}

// Every run has a HOME of its own and the tests' terminal descriptions; the user's settings,
// terminal database, locale and time zone stay out, unless the command sets them itself.
TEST(Harness, EveryRunStartsFromAnEnvironmentOfItsOwn)
{
    kit::temp_dir dir;
    const std::string show = "printf '%s|%s|%s|%s|%s|%s|' \"$TERMINFO\" \"${TERMINFO_DIRS-unset}\" "
                             "\"${TERMCAP-unset}\" \"$LC_ALL\" \"${LANG-unset}\" \"$TZ\"; ls -A \"$HOME\"";
    const struct {
        std::vector<std::string> env;
        std::string shown;
    } cases[] = {
        {{}, kit::terminfo().string() + "|unset|unset|C|unset|UTC0|"},
        {{"TZ=EST5EDT", "LANG=de_DE.UTF-8", "TERMINFO"}, "|unset|unset|C|de_DE.UTF-8|EST5EDT|"},
    };
    for (const auto& c : cases) {
        kit::command k = kit::in(dir.path(), "/bin/sh", {"-c", show});
        k.env = c.env;
        const kit::outcome o = kit::run(k);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, c.shown); // HOME empty
    }
}

TEST(Harness, TerminalBytesShownAsText)
{
    const struct {
        std::string bytes, shown;
    } cases[] = {
        {"\x1b[>c\x1b[?1h\x1b=", "\\x1b[>c\\x1b[?1h\\x1b="},
        {"a\tb\r\nc\\", "a\\tb\\r\nc\\\\"},
        {std::string("\0\x07\x7f\xc3\xa9", 5), "\\x00\\x07\\x7f\\xc3\\xa9"},
        {"Type K_A ~", "Type K_A ~"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit::printable(c.bytes), c.shown);
}

} // namespace
