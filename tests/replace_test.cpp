// How the kit's programs replace their output files when they succeed: a new file gets the
// mode fopen gives it, a replaced one keeps its own; links, FIFOs and files that a rename
// cannot replace as they stand are written where they are; two runs at once leave one whole
// result. (What a failed run leaves is in the kit-wide failure table, failures_test.cpp.)
#include "harness.h"
#ifndef _WIN32
#include "harness_posix.h"
#endif

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <algorithm>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using kit::read_file;
using kit::write_file;

// The names in dir, sorted.
std::vector<std::string> entries(const fs::path& dir)
{
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

#ifndef _WIN32 // modes, links, FIFOs, owners, signals and a terminal: POSIX only
// Every program that writes a file of its own, and that file.
struct writer {
    const char* program;
    std::vector<std::string> args;
    std::string output;
};
const writer writers[] = {
    {"pixsrc", {"bitmap/arrow.sbm"}, "bitmap/arrow.c"},
    {"pixrules", {}, "bitmap.dep"},
    {"barbtab", {}, "ahdtbl.c"},
    {"stampgen", {"2", "13"}, "version.c"},
    {"keyprobe", {}, "key.h"},
};

// The inputs of every writer in dir: a drawing in bitmap/ and a key name list.
void inputs(const fs::path& dir)
{
    fs::create_directory(dir / "bitmap");
    write_file(dir / "bitmap/arrow.sbm", "2 1...\n*.*.*\n");
    write_file(dir / "keyname.def", "K_A\n");
}

// Runs w in dir to its end (keyprobe on a pseudo-terminal, answered) with the file mode
// creation mask given.
kit::outcome run_writer(const writer& w, const fs::path& dir, mode_t umask)
{
    kit::command c = kit::in(dir, w.program, w.args, {"TERM=xterm", "SOURCE_DATE_EPOCH=668182020"});
    c.umask = umask;
    if (std::string(w.program) != "keyprobe")
        return kit::run(c);
    kit::pty_session s(c);
    EXPECT_TRUE(s.wait_for("Type K_A")) << kit::printable(s.screen());
    s.type("a");
    return s.wait();
}

struct stat status_of(const fs::path& p)
{
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0)
        ADD_FAILURE() << "no " << p;
    return st;
}

const std::string previous = "the previous text\n";

TEST(Replacement, NewFilesGetTheModeFopenGivesReplacedOnesKeepTheirs)
{
    for (const writer& w : writers) {
        SCOPED_TRACE(w.program);
        kit::temp_dir fresh, old;
        inputs(fresh.path());
        inputs(old.path());

        ASSERT_EQ(run_writer(w, fresh.path(), 027).status, 0);
        EXPECT_EQ(status_of(fresh / w.output).st_mode & 07777, 0640u);

        write_file(old / w.output, previous);
        ::chmod((old / w.output).c_str(), 0604);
        const ino_t before = status_of(old / w.output).st_ino;
        ASSERT_EQ(run_writer(w, old.path(), 077).status, 0);
        const struct stat after = status_of(old / w.output);
        EXPECT_EQ(after.st_mode & 07777, 0604u);
        EXPECT_NE(after.st_ino, before); // a new file took its place
        EXPECT_EQ(read_file(old / w.output), read_file(fresh / w.output));
    }
}

// stampgen stands for every writer in the tests below: they share one routine for their
// outputs, and its version.c, at a fixed moment, is one known line.
const std::string version_c = "char version[] = \"2.13 (5 Mar 91, 14:07)\";";

kit::outcome stampgen(const fs::path& dir, bool unprivileged = false)
{
    kit::command c = kit::in(dir, "stampgen", {"2", "13"}, {"SOURCE_DATE_EPOCH=668182020"});
    c.unprivileged = unprivileged;
    return kit::run(c);
}

TEST(Replacement, ASymbolicLinkIsFollowedToTheFileItNames)
{
    struct {
        std::string link_to; // relative to the folder of the link
        bool exists;         // the file it names exists before the run
    } cases[] = {{"real/version.c", true}, {"real/absent.c", false}, {"../real2/v.c", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link_to);
        kit::temp_dir dir;
        fs::create_directories(dir / "here");
        const fs::path named = dir / "here" / c.link_to;
        fs::create_directories(named.parent_path());
        ino_t before = 0;
        if (c.exists) {
            write_file(named, previous);
            before = status_of(named).st_ino;
        }
        fs::create_symlink(c.link_to, dir / "here/version.c");

        ASSERT_EQ(stampgen(dir / "here").status, 0);
        EXPECT_EQ(fs::read_symlink(dir / "here/version.c"), c.link_to); // still the link
        EXPECT_EQ(read_file(named), version_c);
        EXPECT_NE(status_of(named).st_ino, before); // replaced whole, not written in place
        EXPECT_EQ(entries(named.parent_path()), std::vector<std::string>{named.filename().string()});
    }
}

TEST(Replacement, AFileWithOtherLinksIsWrittenInPlace)
{
    kit::temp_dir dir;
    write_file(dir / "version.c", previous);
    fs::create_hard_link(dir / "version.c", dir / "other-name");
    const ino_t before = status_of(dir / "version.c").st_ino;
    ASSERT_EQ(stampgen(dir.path()).status, 0);
    EXPECT_EQ(status_of(dir / "version.c").st_ino, before);
    EXPECT_EQ(read_file(dir / "other-name"), version_c); // both names see the new text
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"other-name", "version.c"}));
}

TEST(Replacement, AFifoIsWrittenInPlace)
{
    kit::temp_dir dir;
    ASSERT_EQ(::mkfifo((dir / "version.c").c_str(), 0644), 0);
    std::string got;
    std::thread reader([&] {
        const int fd = ::open((dir / "version.c").c_str(), O_RDONLY);
        char chunk[256];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;)
            got.append(chunk, static_cast<std::size_t>(n));
        if (fd >= 0)
            ::close(fd);
    });
    const kit::outcome o = stampgen(dir.path());
    reader.join();
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(got, version_c);
    EXPECT_TRUE(S_ISFIFO(status_of(dir / "version.c").st_mode));
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"version.c"});
}

TEST(Replacement, AFolderThatTakesNoNewFileHasItsFileWrittenInPlace)
{
    // Run unprivileged: the folder's mode holds back nobody but such a user.
    kit::temp_dir dir;
    fs::create_directory(dir / "locked");
    write_file(dir / "locked/version.c", previous);
    kit::hand_over(dir.path());
    ::chmod((dir / "locked").c_str(), 0555);
    const ino_t before = status_of(dir / "locked/version.c").st_ino;
    const kit::outcome o = stampgen(dir / "locked", true);
    ::chmod((dir / "locked").c_str(), 0755);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(read_file(dir / "locked/version.c"), version_c);
    EXPECT_EQ(status_of(dir / "locked/version.c").st_ino, before);
    EXPECT_EQ(entries(dir / "locked"), std::vector<std::string>{"version.c"});
}

TEST(Replacement, AnotherUsersFileKeepsItsOwner)
{
    const auto other = kit::unprivileged_user();
    if (!other)
        GTEST_SKIP() << "needs two users: run the tests as root";
    // root may give the new file the old owner, so it replaces the file; the unprivileged user
    // may not, so it writes the file (writable for all) in place.
    struct {
        bool unprivileged;
        uid_t owner;
        gid_t group;
        bool in_place;
    } cases[] = {{false, other->uid, other->gid, false}, {true, 0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unprivileged ? "run unprivileged on root's file" : "run as root on another's file");
        kit::temp_dir dir;
        if (c.unprivileged)
            kit::hand_over(dir.path());
        write_file(dir / "version.c", previous);
        ASSERT_EQ(::chown((dir / "version.c").c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod((dir / "version.c").c_str(), 0666), 0);
        const ino_t before = status_of(dir / "version.c").st_ino;

        ASSERT_EQ(stampgen(dir.path(), c.unprivileged).status, 0);
        const struct stat after = status_of(dir / "version.c");
        EXPECT_EQ(read_file(dir / "version.c"), version_c);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, 0666u);
        EXPECT_EQ(after.st_ino == before, c.in_place);
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"version.c"});
    }
}

TEST(Replacement, ASignalTheRunWasStartedToIgnoreChangesNothing)
{
    // As under nohup: SIGHUP (or any ending signal) ignored from the start stays ignored, and
    // the run goes on to its whole result.
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        kit::temp_dir dir;
        write_file(dir / "version.c", previous);
        kit::command c = kit::in(dir.path(), "stampgen", {"2", "13"}, {"SOURCE_DATE_EPOCH=668182020"});
        c.ignored_signals = {sig};
        c.signal_at_first_write = sig;
        if (const auto why = kit::cannot_run(c))
            GTEST_SKIP() << *why;
        EXPECT_EQ(kit::run(c).status, 0);
        EXPECT_EQ(read_file(dir / "version.c"), version_c);
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"version.c"});
    }
}

#endif

// On Windows the second run's move over the target meets the first one's for a moment (a
// sharing violation) and is tried again.
TEST(Replacement, TwoRunsAtOnceLeaveOneWholeResult)
{
    // Two large drawings of different heights converted under one name at the same time,
    // thirty times: the file is always the whole result of one of them, never a mix, and
    // nothing else is left.
    kit::temp_dir dir;
    fs::create_directory(dir / "bitmap");
    auto drawing = [](char set, int rows) {
        std::string d = std::string(1024, '.') + "\n";
        for (int r = 0; r < rows; ++r) {
            std::string row(1024, '.');
            for (std::size_t k = static_cast<std::size_t>(r % 7); k < row.size(); k += 7)
                row[k] = set;
            d += row + "\n";
        }
        return d;
    };
    write_file(dir / "a.sbm", drawing('*', 3000));
    write_file(dir / "b.sbm", drawing('.', 2000));
    auto command_for = [&](const char* input) { return kit::in(dir.path(), "pixsrc", {input, "x"}); };
    const kit::command a = command_for("a.sbm"), b = command_for("b.sbm");
    ASSERT_EQ(kit::run(a).status, 0);
    const std::string result_a = read_file(dir / "bitmap/x.c");
    ASSERT_EQ(kit::run(b).status, 0);
    const std::string result_b = read_file(dir / "bitmap/x.c");
    ASSERT_NE(result_a, result_b);

    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        kit::outcome from_a, from_b;
        std::thread other([&] { from_b = kit::run(b); });
        from_a = kit::run(a);
        other.join();
        EXPECT_EQ(from_a.status, 0);
        EXPECT_EQ(from_b.status, 0);
        const std::string got = read_file(dir / "bitmap/x.c");
        EXPECT_TRUE(got == result_a || got == result_b) << "a mix of " << got.size() << " bytes";
        EXPECT_EQ(entries(dir / "bitmap"), std::vector<std::string>{"x.c"});
    }
}

} // namespace
