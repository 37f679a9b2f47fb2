// How the kit's programs replace their output files when they succeed: a new file gets the
// mode fopen gives it, a replaced one keeps its own; links, FIFOs and files that a rename
// cannot replace as they stand are written where they are; two runs at once leave one whole
// result. (What a failed run leaves is in the kit-wide failure table, failures_test.cpp.)
#include "harness.h"
#ifndef _WIN32
#include "harness_posix.h"
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif
#include <algorithm>
#include <array>
#include <optional>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

const std::string previous = "the previous text\n";

// stampgen stands for every writer in most tests below: they share one routine for their
// outputs, and its version.c, at a fixed moment, is one known line.
const std::string version_c = "char version[] = \"2.13 (5 Mar 91, 14:07)\";";

kit::outcome stampgen(const fs::path& dir, bool unprivileged = false)
{
    kit::command c = kit::in(dir, "stampgen", {"2", "13"}, {"SOURCE_DATE_EPOCH=668182020"});
    c.unprivileged = unprivileged;
    return kit::run(c);
}

#ifndef _WIN32 // modes, links, FIFOs, owners, signals and a terminal: POSIX only
// How a failed run ends: its status and its message ("$0" for the program's path).
struct ending {
    int status;
    std::string message;
    bool operator==(const ending&) const = default;
};

// Every program that writes a file of its own, that file, and how a run ends that cannot open
// it or cannot write it whole (or has no descriptor left for its input);
// a file size limit below the output's size and above the messages'.
struct writer {
    const char* program;
    std::vector<std::string> args;
    std::string output;
    std::vector<ending> failures;
    long long size_limit;
};
const writer writers[] = {
    {"pixsrc",
     {"bitmap/arrow.sbm"},
     "bitmap/arrow.c",
     {{1, "can't open bitmap/arrow.c for output\n"}, {255, ""}, {1, "can't open bitmap/arrow.sbm\n"}},
     100},
    {"pixrules", {}, "bitmap.dep", {{1, ""}, {1, "pixrules: can't read bitmap: " + std::string(std::strerror(EMFILE)) + "\n"}}, 40},
    {"barbtab", {}, "ahdtbl.c", {{1, "can't open output\n"}, {1, "can't write output\n"}}, 1000},
    {"stampgen", {"2", "13"}, "version.c", {{1, ""}}, 20},
    {"keyprobe", {}, "key.h",
     {{2, "$0: couldn't open key.h\n"}, {2, "$0: couldn't write key.h\n"}, {3, "$0: couldn't open keyname.def\n"}},
     400},
};

bool asks(const writer& w)
{
    return std::string(w.program) == "keyprobe";
}

// The inputs of every writer in dir: a drawing in bitmap/ and a key name list.
void inputs(const fs::path& dir)
{
    fs::create_directory(dir / "bitmap");
    write_file(dir / "bitmap/arrow.sbm", "2 1...\n*.*.*\n");
    write_file(dir / "keyname.def", "K_A\n");
}

kit::command command_for(const writer& w, const fs::path& dir)
{
    return kit::in(dir, w.program, w.args, {"TERM=xterm", "SOURCE_DATE_EPOCH=668182020"});
}

// Runs c, a run of w, to its end; keyprobe on a pseudo-terminal, where each of the names given
// is asked for and answered.
kit::outcome run_writer(const writer& w, const kit::command& c, const std::vector<std::string>& asked)
{
    if (!asks(w))
        return kit::run(c);
    kit::pty_session s(c);
    for (const auto& name : asked) {
        EXPECT_TRUE(s.wait_for("Type " + name)) << kit::printable(s.screen());
        s.type("a");
    }
    return s.wait();
}

// Runs w in dir to its end (keyprobe answered) with the file mode creation mask given.
kit::outcome run_writer(const writer& w, const fs::path& dir, mode_t umask = 022)
{
    kit::command c = command_for(w, dir);
    c.umask = umask;
    return run_writer(w, c, {"K_A"});
}

// What w writes in a fresh folder: the text every successful run of it is to leave.
std::string fresh_output(const writer& w)
{
    kit::temp_dir fresh;
    inputs(fresh.path());
    EXPECT_EQ(run_writer(w, fresh.path()).status, 0);
    return read_file(fresh / w.output);
}

// The failure outcome o, if it is one of w's.
bool one_of_its_failures(const writer& w, const kit::outcome& o, const std::string& self)
{
    for (ending e : w.failures) {
        if (e.message.compare(0, 2, "$0") == 0)
            e.message.replace(0, 2, self);
        if (ending{o.status, o.err} == e)
            return true;
    }
    return false;
}

struct stat status_of(const fs::path& p)
{
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0)
        ADD_FAILURE() << "no " << p;
    return st;
}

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

// ---- Targets a rename cannot replace, temporaries that cannot be made ----------------------

// Built with AddressSanitizer, whose runtime takes descriptors of its own and writes to a pipe
// of its own before the program does.
// Puts the test into a mount namespace of its own, once, so that what it mounts is seen by the
// programs it starts and by nothing outside. False where that cannot be done (not root).
bool private_mounts()
{
    static const bool made = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}
const char* const needs_mounts = "needs root and a private mount namespace: run the tests as root, as CI does";

// Sets or clears the append-only attribute of a folder: files may be made in it, and none
// renamed or removed. False where the file system or the user cannot.
bool append_only(const fs::path& dir, bool on)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return done;
}

TEST(Replacement, ABindMountedTargetIsWrittenInPlace)
{
    // A file mounted over the target (as a container is given one): no rename can replace it,
    // and the text goes into the file mounted there.
    if (!private_mounts())
        GTEST_SKIP() << needs_mounts;
    for (const writer& w : writers) {
        SCOPED_TRACE(w.program);
        const std::string expected = fresh_output(w);
        kit::temp_dir dir, elsewhere;
        inputs(dir.path());
        write_file(dir / w.output, "");
        write_file(elsewhere / "mounted", previous);
        ASSERT_EQ(::mount((elsewhere / "mounted").c_str(), (dir / w.output).c_str(), nullptr, MS_BIND, nullptr), 0);
        const fs::path folder = (dir / w.output).parent_path();
        const auto before = entries(folder);

        const kit::outcome o = run_writer(w, dir.path());
        const std::string seen = read_file(dir / w.output);
        ::umount2((dir / w.output).c_str(), MNT_DETACH);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(read_file(elsewhere / "mounted"), expected);
        EXPECT_EQ(entries(folder), before); // no temporary left beside it
    }
}

TEST(Replacement, AnAppendOnlyFolderGetsNoTemporary)
{
    // A folder whose names can be added but never taken away: a temporary made there could
    // neither replace the target nor be removed, so none is made and the file is written where
    // it is, or made anew.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set the append-only attribute: run the tests as root, as CI does";
    {
        kit::temp_dir probe;
        if (!append_only(probe.path(), true))
            GTEST_SKIP() << "the temporary folder's file system has no append-only attribute";
        append_only(probe.path(), false);
    }
    for (const writer& w : writers) {
        for (const bool exists : {true, false}) {
            SCOPED_TRACE(std::string(w.program) + (exists ? ", replacing its file" : ", a new file"));
            const std::string expected = fresh_output(w);
            kit::temp_dir dir;
            inputs(dir.path());
            if (exists)
                write_file(dir / w.output, previous);
            const fs::path folder = (dir / w.output).parent_path();
            auto after = entries(folder);
            if (!exists)
                after.push_back(fs::path(w.output).filename().string()), std::sort(after.begin(), after.end());
            ASSERT_TRUE(append_only(folder, true));
            struct cleared {
                fs::path folder;
                ~cleared() { append_only(folder, false); } // so that the folder can go
            } clear_at_end{folder};

            const kit::outcome o = run_writer(w, dir.path());
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.err, "");
            ASSERT_TRUE(fs::exists(dir / w.output));
            EXPECT_EQ(read_file(dir / w.output), expected);
            EXPECT_EQ(entries(folder), after);
        }
    }
}

TEST(Replacement, ATemporaryThatCannotBeMadeFailsTheRunAndKeepsThePreviousFile)
{
    // With few descriptors the temporary may not be made, or a write fail later (a file size
    // limit below the output): whichever comes first, the run fails as the writer fails, and
    // the previous file stays byte for byte. Writing in place instead would lose it.
    // keyprobe's keyname.def is empty here: it writes key.h without asking.
    if (kit::sanitized)
        GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
    for (const writer& w : writers) {
        for (const int descriptors : {4, 5, 6, 7}) {
            SCOPED_TRACE(std::string(w.program) + ", descriptors: " + std::to_string(descriptors));
            kit::temp_dir dir;
            inputs(dir.path());
            write_file(dir / "keyname.def", "");
            const std::string old(3000, 'p');
            write_file(dir / w.output, old);
            const auto before = entries((dir / w.output).parent_path());
            kit::command c = command_for(w, dir.path());
            c.open_files_limit = descriptors;
            c.file_size_limit = w.size_limit;
            c.ignored_signals = {SIGXFSZ};

            const kit::outcome o = run_writer(w, c, {});
            EXPECT_TRUE(one_of_its_failures(w, o, c.path)) << o.status << ": " << o.err;
            EXPECT_EQ(read_file(dir / w.output), old);
            EXPECT_EQ(entries((dir / w.output).parent_path()), before);
        }
    }
}

TEST(Replacement, ABindMountedTargetOnAFullFileSystemKeepsItsTextWhenTheNewOneHasNoRoom)
{
    // The target is mounted from a file system that is full: the text written in place needs
    // its room before the old text goes. A text that fits in the blocks the old one holds
    // replaces it; a longer one (pixsrc's, from a drawing of 1000 rows, against 27,200 bytes)
    // fails the run and leaves the old text whole.
    if (!private_mounts())
        GTEST_SKIP() << needs_mounts;
    for (const writer& w : writers) {
        const bool longer = std::string(w.program) == "pixsrc";
        SCOPED_TRACE(w.program);
        const std::string expected = fresh_output(w);
        kit::temp_dir dir, elsewhere;
        inputs(dir.path());
        if (longer) {
            std::string drawing = std::string(64, '.') + "\n";
            for (int i = 0; i < 1000; ++i)
                drawing += std::string(static_cast<std::size_t>(i % 64), '*') + "\n";
            write_file(dir / "bitmap/arrow.sbm", drawing);
        }
        const std::string old = longer ? std::string(27'199, '*') + "\n" : previous;
        ASSERT_EQ(::mount("kit-test", elsewhere.path().c_str(), "tmpfs", 0, "size=256k"), 0);
        write_file(elsewhere / "mounted", old);
        {
            const int fd = ::open((elsewhere / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
            const std::string block(4096, 'f');
            while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
            }
            ::close(fd);
        }
        write_file(dir / w.output, "");
        ASSERT_EQ(::mount((elsewhere / "mounted").c_str(), (dir / w.output).c_str(), nullptr, MS_BIND, nullptr), 0);
        const fs::path folder = (dir / w.output).parent_path();
        const auto before = entries(folder);

        kit::command c = command_for(w, dir.path());
        const kit::outcome o = run_writer(w, c, {"K_A"});
        ::umount2((dir / w.output).c_str(), MNT_DETACH);
        const std::string left = read_file(elsewhere / "mounted");
        ::umount2(elsewhere.path().c_str(), MNT_DETACH);
        if (longer) {
            EXPECT_TRUE(one_of_its_failures(w, o, c.path)) << o.status << ": " << o.err;
            EXPECT_TRUE(left == old) << left.size() << " bytes left of " << old.size();
        } else {
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(left, expected);
        }
        EXPECT_EQ(entries(folder), before);
    }
}

// The value of a file's extended attribute name; nullopt when it has none.
std::optional<std::string> attribute(const fs::path& p, const char* name)
{
    char value[4096];
    const ssize_t n = ::lgetxattr(p.c_str(), name, value, sizeof value);
    if (n < 0)
        return std::nullopt;
    return std::string(value, static_cast<std::size_t>(n));
}

// An access control list as the file system keeps it (system.posix_acl_access and _default):
// version 2, then for each entry its tag, its permissions and its user or group, little-endian.
std::string acl(std::initializer_list<std::array<std::uint32_t, 3>> entries)
{
    auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xff);
        return s;
    };
    std::string s = le(2, 4);
    for (const auto& [tag, perm, id] : entries)
        s += le(tag, 2) + le(perm, 2) + le(id, 4);
    return s;
}
constexpr std::uint32_t user_obj = 0x01, user = 0x02, group_obj = 0x04, mask = 0x10, other = 0x20;
constexpr std::uint32_t undefined_id = 0xffffffff, nobody = 65534, daemon_uid = 1;

TEST(Replacement, AReplacedFileKeepsItsAccessControlListAndAttributes)
{
    // The previous output keeps out one user (nobody: ---) and lets another write (daemon:
    // rw-), its group bits the list's mask, and carries an attribute a user set; the folder's
    // default list would give a new file a list of its own. After each writer's run the output
    // has the same list, mode and attribute as before; and a file without a list gets none
    // from the folder.
    const std::string access = acl({{user_obj, 6, undefined_id}, {user, 0, nobody}, {user, 6, daemon_uid},
                                    {group_obj, 4, undefined_id}, {mask, 6, undefined_id}, {other, 4, undefined_id}});
    const std::string folder_default = acl({{user_obj, 7, undefined_id}, {user, 7, daemon_uid},
                                            {group_obj, 5, undefined_id}, {mask, 7, undefined_id}, {other, 5, undefined_id}});
    std::string not_here;
    for (const writer& w : writers) {
        for (const bool with_list : {true, false}) {
            SCOPED_TRACE(std::string(w.program) + (with_list ? ", a list" : ", no list"));
            const std::string expected = fresh_output(w);
            kit::temp_dir dir;
            inputs(dir.path());
            write_file(dir / w.output, previous);
            const fs::path out = dir / w.output, folder = out.parent_path();
            const bool lists = ::setxattr(folder.c_str(), "system.posix_acl_default", folder_default.data(),
                                          folder_default.size(), 0) == 0;
            if (!lists) {
                not_here = "the temporary folder's file system keeps no access control lists";
                break;
            }
            if (with_list) {
                ASSERT_EQ(::setxattr(out.c_str(), "system.posix_acl_access", access.data(), access.size(), 0), 0);
            }
            const bool user_attributes = ::setxattr(out.c_str(), "user.kit", "kept", 4, 0) == 0;
            const auto list_before = attribute(out, "system.posix_acl_access");
            const mode_t mode_before = status_of(out).st_mode;
            ASSERT_EQ(with_list, list_before.has_value());
            const auto names_before = entries(folder);

            const kit::outcome o = run_writer(w, dir.path());
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(read_file(out), expected);
            EXPECT_EQ(attribute(out, "system.posix_acl_access"), list_before);
            EXPECT_EQ(status_of(out).st_mode, mode_before);
            if (user_attributes) {
                EXPECT_EQ(attribute(out, "user.kit"), std::optional<std::string>("kept"));
            }
            EXPECT_EQ(entries(folder), names_before); // no temporary left beside it
        }
    }
    if (!not_here.empty())
        GTEST_SKIP() << not_here;
}

TEST(Replacement, AnAttributeTheNewFileCannotBeGivenHasTheFileWrittenInPlace)
{
    // An unprivileged user's file that carries a file capability (which only root may give a
    // file) besides an attribute of its own: the new file could not be given the capability,
    // so the file is written in place. Without the capability it is replaced, its attribute
    // kept.
    const auto other = kit::unprivileged_user();
    if (!other)
        GTEST_SKIP() << "needs two users: run the tests as root";
    // A capability of version 2: CAP_NET_BIND_SERVICE permitted, nothing inheritable.
    const std::string capability("\x00\x00\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 20);
    for (const bool with_capability : {true, false}) {
        SCOPED_TRACE(with_capability ? "a file capability" : "no file capability");
        kit::temp_dir dir;
        write_file(dir / "version.c", previous);
        kit::hand_over(dir.path());
        const fs::path out = dir / "version.c";
        if (::setxattr(out.c_str(), "user.kit", "kept", 4, 0) != 0)
            GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
        if (with_capability) {
            ASSERT_EQ(::setxattr(out.c_str(), "security.capability", capability.data(), capability.size(), 0), 0);
        }
        const ino_t before = status_of(out).st_ino;

        ASSERT_EQ(stampgen(dir.path(), true).status, 0);
        EXPECT_EQ(read_file(out), version_c);
        EXPECT_EQ(status_of(out).st_ino == before, with_capability);
        EXPECT_EQ(attribute(out, "user.kit"), std::optional<std::string>("kept"));
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"version.c"});
    }
}

TEST(Replacement, AFileSystemWithoutRoomForATemporaryFailsTheRun)
{
    // A file system with no file left to make (its inodes used up) still takes the text of an
    // existing file in place, but that would lose it on any later failure: the run fails.
    if (!private_mounts())
        GTEST_SKIP() << needs_mounts;
    for (const writer& w : writers) {
        SCOPED_TRACE(w.program);
        kit::temp_dir dir;
        ASSERT_EQ(::mount("kit-test", dir.path().c_str(), "tmpfs", 0, "size=1m,nr_inodes=64"), 0);
        inputs(dir.path());
        write_file(dir / w.output, previous);
        const fs::path folder = (dir / w.output).parent_path();
        for (int i = 0;; ++i) {
            const int fd = ::open((folder / ("filler" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0)
                break;
            ::close(fd);
        }
        const auto before = entries(folder);

        kit::command c = command_for(w, dir.path());
        const kit::outcome o = run_writer(w, c, {});
        const std::string left = read_file(dir / w.output);
        const auto after = entries(folder);
        ::umount2(dir.path().c_str(), MNT_DETACH);
        EXPECT_TRUE(one_of_its_failures(w, o, c.path)) << o.status << ": " << o.err;
        EXPECT_EQ(left, previous);
        EXPECT_EQ(after, before);
    }
}

// A drawing 64 wide whose rows are ten times as long: pixsrc, going by its size and width,
// preallocates ten times the text it writes. Its n rows, and the text of each in the byte form.
std::pair<std::string, std::vector<std::string>> long_rowed_drawing(int n)
{
    std::string drawing = std::string(64, '.') + "\n";
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i) {
        std::string row(640, '*');
        row[static_cast<std::size_t>(i % 64)] = '.';
        drawing += row + "\n";
        char text[80] = "  ";
        for (int b = 0; b < 8; ++b)
            std::snprintf(text + 2 + 5 * b, 6, "0x%02x,", i % 64 / 8 == b ? 0xff & ~(0x80 >> (i % 8)) : 0xff);
        rows.push_back(text);
    }
    return {drawing, rows};
}

// The row lines of bitmap/x.c.
std::vector<std::string> rows_written(const fs::path& dir)
{
    std::vector<std::string> rows;
    for (const std::string& line : kit::lines(read_file(dir / "bitmap/x.c")))
        if (line.rfind("  0x", 0) == 0)
            rows.push_back(line);
    return rows;
}

// A program of the build machine's system tools, by its name: its path, or empty where there is
// none.
std::string system_tool(const std::string& name)
{
    std::string path = kit::in_path(name);
    for (const char* dir : {"/usr/sbin/", "/sbin/"})
        if (path.empty() && ::access((dir + name).c_str(), X_OK) == 0)
            path = dir + name;
    return path;
}

TEST(Replacement, PreallocationIsGivenBackAndNeverNeeded)
{
    // pixsrc preallocates the text of a big drawing where the file system can and it pays. What
    // the text does not take is given back, and where the space cannot be had the text is
    // written as it comes.
    kit::temp_dir dir;
    fs::create_directories(dir / "bitmap");
    const auto [drawing, rows] = long_rowed_drawing(10'000); // 6.4 MB, its text 430 kB
    write_file(dir / "x.sbm", drawing);
    {
        const int fd = ::open((dir / "bitmap/probe").c_str(), O_WRONLY | O_CREAT, 0644);
        const bool can = fd >= 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
        ::close(fd);
        fs::remove(dir / "bitmap/probe");
        if (!can)
            GTEST_SKIP() << "the test folder's file system preallocates nothing";
    }
    ASSERT_EQ(kit::run(kit::in(dir.path(), "pixsrc", {"x.sbm"})).status, 0);
    EXPECT_EQ(rows_written(dir.path()), rows);
    const struct stat st = status_of(dir / "bitmap/x.c");
    EXPECT_LT(st.st_blocks * 512, st.st_size + (64 << 10)) << "preallocation kept beyond the text";

    // A file system too small for the preallocation but not for the text: an ext4 of 4 MiB (2.4
    // MiB free) for a preallocation of 4 MB and a text of 430 kB (a tmpfs gets none).
    if (!private_mounts())
        GTEST_SKIP() << needs_mounts;
    const std::string mkfs = system_tool("mkfs.ext4"), mount = system_tool("mount");
    if (mkfs.empty() || mount.empty())
        GTEST_SKIP() << "needs mkfs.ext4 (e2fsprogs) and mount";
    fs::remove(dir / "bitmap/x.c");
    const fs::path image = dir / "ext4.img";
    {
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(::ftruncate(fd, 4 << 20), 0);
        ::close(fd);
    }
    ASSERT_EQ(kit::run(kit::in(dir.path(), mkfs, {"-q", "-F", image.string()})).status, 0);
    if (kit::run(kit::in(dir.path(), mount, {"-o", "loop", image.string(), (dir / "bitmap").string()})).status != 0)
        GTEST_SKIP() << "needs a loop device for a small ext4";
    const kit::outcome o = kit::run(kit::in(dir.path(), "pixsrc", {"x.sbm"}));
    const std::vector<std::string> written = rows_written(dir.path());
    ::umount2((dir / "bitmap").c_str(), MNT_DETACH);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(written, rows);
}

// A folder below dir at the relative path rel, made where it is missing, reached one folder at
// a time: its whole path may be longer than the host takes. The descriptor is the caller's.
int deep_folder(const fs::path& dir, const std::string& rel)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    for (const auto& part : fs::path(rel)) {
        ::mkdirat(fd, part.c_str(), 0755);
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// The text of the file name in the folder fd, and the names the folder holds.
std::string text_at(int fd, const char* name)
{
    std::string text;
    const int f = ::openat(fd, name, O_RDONLY);
    char chunk[4096];
    for (ssize_t n; f >= 0 && (n = ::read(f, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    if (f >= 0)
        ::close(f);
    return text;
}

std::vector<std::string> entries_at(int fd)
{
    std::vector<std::string> v;
    DIR* d = ::fdopendir(::dup(fd));
    if (d)
        ::rewinddir(d); // the duplicate shares the place an earlier listing reached
    while (const dirent* e = d ? ::readdir(d) : nullptr)
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            v.push_back(e->d_name);
    if (d)
        ::closedir(d);
    std::sort(v.begin(), v.end());
    return v;
}

TEST(Replacement, ATemporaryBesideADeepTargetFitsWhereTheTargetFits)
{
    // A run in a folder so deep that its output's whole path is just short of the longest a
    // path may be: the temporary beside it, whose whole path is longer still, works there too,
    // so a write failure keeps the previous file.
    kit::temp_dir dir;
    std::string folder; // the run's folder, below dir: folders, then one of e's
    while (folder.size() < 3800)
        folder += std::string(100, 'd') + "/";
    const std::size_t base = dir.path().string().size() + 1, tail = std::string("/bitmap/x.c").size();
    folder += std::string(4091 - base - folder.size() - tail, 'e');
    ASSERT_EQ(base + folder.size() + tail, 4091u); // with its NUL, within PATH_MAX
    const int fd = deep_folder(dir.path(), folder + "/bitmap");
    ASSERT_GE(fd, 0);
    write_file(dir / folder / "x.sbm", "16 1\n" + std::string(16, '*') + "\n");
    const std::string old(3000, 'p');
    const int f = ::openat(fd, "x.c", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(::write(f, old.data(), old.size()), static_cast<ssize_t>(old.size()));
    ::close(f);

    kit::command c = kit::in(dir / folder, "pixsrc", {"x.sbm"});
    c.file_size_limit = 100;
    c.ignored_signals = {SIGXFSZ};
    const kit::outcome o = kit::run(c);
    EXPECT_EQ(o.status, 255);
    EXPECT_TRUE(text_at(fd, "x.c") == old);
    EXPECT_EQ(entries_at(fd), std::vector<std::string>{"x.c"});

    c.file_size_limit.reset(); // the counter-check: without the limit it is replaced
    EXPECT_EQ(kit::run(c).status, 0);
    EXPECT_TRUE(text_at(fd, "x.c") != old);
    EXPECT_EQ(entries_at(fd), std::vector<std::string>{"x.c"});
    ::close(fd);
}

TEST(Replacement, ATemporaryIsNeverWiderThanItsTarget)
{
    // The writer is stopped for good (SIGKILL) at its first write or change of a file's mode,
    // when the temporary has just been made: whoever opened it then would keep what it is
    // given later, so it may be open to no one the target is closed to. (keyprobe writes to
    // its terminal before it makes one.)
    if (kit::sanitized)
        GTEST_SKIP() << "the sanitizers' runtime writes before the program does";
    struct {
        mode_t target, umask;
    } cases[] = {{0600, 022}, {0640, 077}};
    for (const writer& w : writers) {
        if (asks(w))
            continue;
        for (const auto& m : cases) {
            SCOPED_TRACE(std::string(w.program) + ", target mode " + std::to_string(m.target));
            kit::temp_dir dir;
            inputs(dir.path());
            write_file(dir / w.output, previous);
            ASSERT_EQ(::chmod((dir / w.output).c_str(), m.target), 0);
            const fs::path folder = (dir / w.output).parent_path();
            const auto before = entries(folder);
            kit::command c = command_for(w, dir.path());
            c.umask = m.umask;
            c.signal_at_first_write = SIGKILL;
            c.mode_changes_count = true;
            if (const auto why = kit::cannot_run(c))
                GTEST_SKIP() << *why;

            EXPECT_EQ(kit::run(c).status, 128 + SIGKILL);
            std::vector<std::string> made;
            for (const auto& name : entries(folder))
                if (!std::binary_search(before.begin(), before.end(), name))
                    made.push_back(name);
            ASSERT_EQ(made.size(), 1u); // the temporary, left by the kill
            EXPECT_EQ(status_of(folder / made[0]).st_mode & 07777 & ~m.target, 0u) << made[0];
            EXPECT_EQ(read_file(dir / w.output), previous);
        }
    }
}

#endif

#ifdef _WIN32
// A file the test holds open with the sharing it names, for as long as it lives.
class held_open {
public:
    held_open(const fs::path& p, DWORD sharing)
        : h_(CreateFileW(p.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~held_open()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    held_open(const held_open&) = delete;
    held_open& operator=(const held_open&) = delete;
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    // What the handle reads from the start: the text of the file it was opened on.
    std::string text() const
    {
        std::string t;
        SetFilePointer(h_, 0, nullptr, FILE_BEGIN);
        char chunk[4096];
        DWORD n = 0;
        while (ReadFile(h_, chunk, sizeof chunk, &n, nullptr) && n > 0)
            t.append(chunk, n);
        return t;
    }

private:
    HANDLE h_;
};

TEST(Replacement, AMoveThatIsRefusedWritesTheTargetInPlace)
{
    // Another program holds the target open without letting it be deleted (as an editor may):
    // no move can replace it, while its text can still be written where it is.
    kit::temp_dir dir;
    write_file(dir / "version.c", previous);
    held_open other(dir / "version.c", FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other.ok());
    const kit::outcome o = stampgen(dir.path());
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(other.text(), version_c); // the same file, its text new
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"version.c"});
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
