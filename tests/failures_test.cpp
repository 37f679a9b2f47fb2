// Failures across the kit: every program that writes, with its output spoilt in each way that
// applies to it (a full device, a name it cannot open, a read-only file, a file size limit, an
// input it cannot read or cannot hold, a signal mid-run...), ends with the status and the
// message that its manual page gives, never with 0, and leaves the folder exactly as it was: a
// previous output byte for byte, and nothing else. keyprobe, which needs a terminal, runs on a
// pseudo-terminal here, and once without any terminal at all; it gives the terminal back.
#include "harness.h"
#include "harness_posix.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using kit::read_file;
using kit::write_file;
using V = std::vector<std::string>;

// How the output is spoilt.
enum class spoilt {
    full,        // a full device: the output file is a link to /dev/full, or standard output is it
    unopenable,  // a directory stands where the output file would be
    read_only,   // the previous output may not be written (the run is unprivileged)
    locked,      // the output's folder takes no new file (the run is unprivileged)
    size_limit,  // files may not grow beyond a few bytes, so a write fails part-way
    size_signal, // the same with SIGXFSZ not ignored: it ends the program at that write
    read_error,  // the input gives a few lines, then a read error
    signal,      // SIGTERM in the middle of the run
    no_names,    // keyname.def is missing
    no_terminal, // the program that asks at the terminal runs without one
    hang_up,     // its terminal goes away in the middle of the dialogue
    lost,        // the same with SIGHUP ignored: the program finds its terminal gone
    too_large,   // under a memory limit, an input the program cannot hold: a name of keyname.def
                 // or the listing of bitmap
};

struct failure {
    const char* program;
    V args;
    std::string output; // the output file, relative to the run's folder; "" for standard output
    spoilt how;
    int status;
    std::string message;  // standard error; "$0" stands for the program's path
    long long limit = 0;  // with size_limit: below the output's size, above the message's;
                          // with too_large: the memory limit (beyond the program's start),
                          // which holds an ordinary run
};

// The key names in the folder's keyname.def, each answered with a key when it is asked for.
const V key_names = {"K_ESC", "K_F1"};

const std::string drawing = "9 2.................\n"
                            ".........*..........\n"
                            "........***.........\n"
                            "*******************.\n";

// What stands in an output file before the run, where the run is to replace one.
const std::string previous = "the previous text, which must survive\n";

constexpr int by_sigterm = 128 + SIGTERM;
constexpr int by_sighup = 128 + SIGHUP;
constexpr int by_sigxfsz = 128 + SIGXFSZ;

// Every writer of the kit, each with its outputs (keyprobe's screen too). A full device makes
// the text go nowhere; which write notices it (one on the way, or only the close) differs by
// program and size, the outcome may not.
const failure failures[] = {
    {"pixsrc", {"bitmap/arrow.sbm"}, "bitmap/arrow.c", spoilt::full, 255, ""},
    {"pixsrc", {"-i", "-s", "bitmap/arrow.sbm"}, "bitmap/arrow.c", spoilt::full, 255, ""},
    {"pixsrc", {"bitmap/arrow.sbm"}, "bitmap/arrow.c", spoilt::unopenable, 1,
     "can't open bitmap/arrow.c for output\n"},
    {"pixsrc", {"-i", "bitmap/arrow.sbm", "Name"}, "bitmap/Name.c", spoilt::unopenable, 1,
     "can't open bitmap/Name.c for output\n"},
    {"pixsrc", {"bitmap/arrow.sbm"}, "bitmap/arrow.c", spoilt::read_only, 1,
     "can't open bitmap/arrow.c for output\n"},
    {"pixsrc", {"bitmap/arrow.sbm"}, "bitmap/arrow.c", spoilt::locked, 1,
     "can't open bitmap/arrow.c for output\n"},
    {"pixsrc", {"bitmap/arrow.sbm"}, "bitmap/arrow.c", spoilt::size_limit, 255, "", 100},
    {"pixsrc", {"bitmap/arrow.sbm"}, "bitmap/arrow.c", spoilt::size_signal, by_sigxfsz, "", 100},
    {"pixsrc", {}, "bitmap/bitmap.c", spoilt::read_error, 1, "can't read standard input\n"},
    {"pixsrc", {"-i", "bitmap/arrow.sbm"}, "bitmap/arrow.c", spoilt::signal, by_sigterm, ""},
    {"pixrules", {}, "bitmap.dep", spoilt::full, 1, ""},
    {"pixrules", {}, "bitmap.dep", spoilt::unopenable, 1, ""},
    {"pixrules", {}, "bitmap.dep", spoilt::read_only, 1, ""},
    {"pixrules", {}, "bitmap.dep", spoilt::locked, 1, ""},
    {"pixrules", {}, "bitmap.dep", spoilt::size_limit, 1, "", 40},
    {"pixrules", {}, "bitmap.dep", spoilt::size_signal, by_sigxfsz, "", 40},
    {"pixrules", {}, "bitmap.dep", spoilt::signal, by_sigterm, ""},
    {"keytab", {}, "", spoilt::full, 1, "write error\n"},
    {"slopetab", {}, "", spoilt::full, 1, "write error\n"},
    {"barbtab", {}, "ahdtbl.c", spoilt::full, 1, "can't write output\n"},
    {"barbtab", {}, "ahdtbl.c", spoilt::unopenable, 1, "can't open output\n"},
    {"barbtab", {}, "ahdtbl.c", spoilt::read_only, 1, "can't open output\n"},
    {"barbtab", {}, "ahdtbl.c", spoilt::locked, 1, "can't open output\n"},
    {"barbtab", {}, "ahdtbl.c", spoilt::size_limit, 1, "can't write output\n", 1000},
    {"barbtab", {}, "ahdtbl.c", spoilt::size_signal, by_sigxfsz, "", 1000},
    {"barbtab", {}, "ahdtbl.c", spoilt::signal, by_sigterm, ""},
    {"stampgen", {"2", "13"}, "version.c", spoilt::full, 1, ""},
    {"stampgen", {"2", "13"}, "version.c", spoilt::unopenable, 1, ""},
    {"stampgen", {"2", "13"}, "version.c", spoilt::read_only, 1, ""},
    {"stampgen", {"2", "13"}, "version.c", spoilt::locked, 1, ""},
    {"stampgen", {"2", "13"}, "version.c", spoilt::size_limit, 1, "", 20},
    {"stampgen", {"2", "13"}, "version.c", spoilt::size_signal, by_sigxfsz, "", 20},
    {"stampgen", {"2", "13"}, "version.c", spoilt::signal, by_sigterm, ""},
    {"pixdraw", {"bitmap/arrow.sbm", "out.sbm"}, "out.sbm", spoilt::full, 1, "can't write out.sbm\n"},
    {"pixdraw", {"bitmap/arrow.sbm"}, "", spoilt::full, 1, "can't write standard output\n"},
    {"pixdraw", {"bitmap/arrow.sbm", "out.sbm"}, "out.sbm", spoilt::unopenable, 1, "can't open out.sbm for output\n"},
    {"pixdraw", {"bitmap/arrow.sbm", "out.sbm"}, "out.sbm", spoilt::read_only, 1, "can't open out.sbm for output\n"},
    {"pixdraw", {"bitmap/arrow.sbm", "out.sbm"}, "out.sbm", spoilt::locked, 1, "can't open out.sbm for output\n"},
    {"pixdraw", {"bitmap/arrow.sbm", "out.sbm"}, "out.sbm", spoilt::size_limit, 1, "can't write out.sbm\n", 40},
    {"pixdraw", {"bitmap/arrow.sbm", "out.sbm"}, "out.sbm", spoilt::size_signal, by_sigxfsz, "", 40},
    {"pixdraw", {"bitmap/arrow.sbm", "out.sbm"}, "out.sbm", spoilt::signal, by_sigterm, ""},
    {"keyprobe", {}, "key.h", spoilt::full, 2, "$0: couldn't write key.h\n"},
    {"keyprobe", {}, "key.h", spoilt::unopenable, 2, "$0: couldn't open key.h\n"},
    {"keyprobe", {}, "key.h", spoilt::read_only, 2, "$0: couldn't open key.h\n"},
    {"keyprobe", {}, "key.h", spoilt::locked, 2, "$0: couldn't open key.h\n"},
    {"keyprobe", {}, "key.h", spoilt::size_limit, 2, "$0: couldn't write key.h\n", 400},
    {"keyprobe", {}, "key.h", spoilt::size_signal, by_sigxfsz, "", 400},
    {"keyprobe", {}, "key.h", spoilt::read_error, 3, "$0: couldn't read keyname.def\n"},
    {"keyprobe", {}, "key.h", spoilt::signal, by_sigterm, ""},
    {"keyprobe", {}, "key.h", spoilt::no_names, 3, "$0: couldn't open keyname.def\n"},
    {"keyprobe", {}, "key.h", spoilt::no_terminal, 4, "$0: couldn't open the terminal\n"},
    {"keyprobe", {}, "key.h", spoilt::hang_up, by_sighup, ""},
    {"keyprobe", {}, "key.h", spoilt::lost, by_sighup, ""},
    {"keyprobe", {}, "key.h", spoilt::too_large, 3, "$0: couldn't read keyname.def\n", 16 << 20},
    {"pixrules", {}, "bitmap.dep", spoilt::too_large, 1,
     std::string("pixrules: can't read bitmap: ") + std::strerror(ENOMEM) + "\n", 3 << 20},
};

// What a too_large run cannot hold: a name of 40 MB, a listing of 12000 drawings with names of
// 200 characters (some 6 MB).
constexpr std::size_t huge_name = 40 << 20;
constexpr int many_drawings = 12000;

bool address_space_limitable()
{
    return !kit::sanitized; // AddressSanitizer reserves more address space than any such limit
}

bool asks(const failure& f)
{
    return std::string(f.program) == "keyprobe";
}

// A previous output stands in the folder, unless the spoilt output takes its place or the
// folder is one where no file can be made.
bool has_previous(const failure& f)
{
    return !f.output.empty() && f.how != spoilt::full && f.how != spoilt::unopenable &&
           f.how != spoilt::locked;
}

// What a folder holds: every entry by its path, with its text, its link target, or "dir".
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), dir).string();
        if (it->is_symlink())
            entries[name] = "link to " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[name] = "dir";
        else
            entries[name] = "file: " + read_file(it->path());
    }
    return entries;
}

// A fresh folder with the inputs of every program: one drawing in bitmap/ (for pixsrc and
// pixrules) and a key name list.
void inputs(const fs::path& dir)
{
    fs::create_directory(dir / "bitmap");
    write_file(dir / "bitmap/arrow.sbm", drawing);
    std::string names;
    for (const auto& n : key_names)
        names += n + "\n";
    write_file(dir / "keyname.def", names);
}

// Runs c; a program that asks at the terminal on a pseudo-terminal of its own, where the names
// given are asked for and answered. With stop, the run is stopped that way at the first
// prompt instead.
kit::outcome run(const kit::command& c, bool terminal, const V& asked, spoilt stop = spoilt::full)
{
    if (!terminal)
        return kit::run(c);
    kit::pty_session s(c);
    if (stop == spoilt::signal || stop == spoilt::hang_up || stop == spoilt::lost) {
        EXPECT_TRUE(s.wait_for("Type " + key_names[0])) << "the screen has: " << kit::printable(s.screen());
        if (stop == spoilt::signal)
            s.signal(SIGTERM);
        else
            s.hang_up();
        return s.wait();
    }
    for (const auto& name : asked) {
        EXPECT_TRUE(s.wait_for("Type " + name)) << "the screen has: " << kit::printable(s.screen());
        s.type("a");
    }
    const kit::outcome o = s.wait();
    // The terminal is given back as it was found, raw mode and echo undone.
    const termios now = s.settings(), before = s.settings_before();
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    return o;
}

kit::command command_for(const failure& f, const fs::path& dir)
{
    kit::command c = kit::in(dir, f.program, f.args, {"TERM=xterm"});
    if (f.how == spoilt::read_error && !asks(f))
        c.input = drawing; // the one reader of standard input
    if (f.how == spoilt::too_large)
        c.memory_limit = f.limit;
    return c;
}

std::string describe(const failure& f)
{
    static const char* const hows[] = {"full device", "unopenable",  "read-only", "locked folder",
                                       "size limit",  "SIGXFSZ",     "read error", "SIGTERM",
                                       "no names",    "no terminal", "hang-up",    "lost terminal",
                                       "too large"};
    std::string s = f.program;
    for (const auto& a : f.args)
        s += " " + a;
    s += std::string(", ") + hows[static_cast<int>(f.how)] + ": ";
    return s + (f.output.empty() ? "standard output" : f.output);
}

TEST(Failures, EveryWriterReportsItsSpoiltOutputAndLeavesTheFolderAsItWas)
{
    ASSERT_TRUE(fs::exists("/dev/full"));
    std::string not_here; // the cases this build cannot run, each with its reason
    for (const failure& f : failures) {
        SCOPED_TRACE(describe(f));
        if (f.how == spoilt::too_large && !address_space_limitable())
            continue;
        kit::temp_dir dir;
        inputs(dir.path());
        kit::command c = command_for(f, dir.path());
        if (has_previous(f))
            write_file(dir / f.output, previous);
        switch (f.how) {
        case spoilt::full:
            if (f.output.empty())
                c.stdout_to = "/dev/full";
            else
                fs::create_symlink("/dev/full", dir / f.output);
            break;
        case spoilt::unopenable:
            fs::create_directory(dir / f.output);
            break;
        case spoilt::read_only:
            kit::hand_over(dir.path());
            fs::permissions(dir / f.output, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            c.unprivileged = true;
            break;
        case spoilt::locked:
            kit::hand_over(dir.path());
            fs::permissions(dir / fs::path(f.output).parent_path(), fs::perms::owner_read | fs::perms::owner_exec |
                                                                     fs::perms::group_read | fs::perms::group_exec |
                                                                     fs::perms::others_read | fs::perms::others_exec);
            c.unprivileged = true;
            break;
        case spoilt::size_limit:
            c.file_size_limit = f.limit;
            c.ignored_signals = {SIGXFSZ};
            break;
        case spoilt::size_signal:
            c.file_size_limit = f.limit;
            break;
        case spoilt::read_error:
            if (asks(f)) {
                fs::remove(dir / "keyname.def");
                fs::create_directory(dir / "keyname.def"); // opens, but reading it fails
            } else {
                c.input_then_error = drawing.substr(0, 42) + "***"; // header, one row, a part
                c.input.reset();
            }
            break;
        case spoilt::signal:
            if (!asks(f))
                c.signal_at_first_write = SIGTERM;
            break;
        case spoilt::no_names:
            fs::remove(dir / "keyname.def");
            break;
        case spoilt::no_terminal:
            c.new_session = true; // no controlling terminal
            break;
        case spoilt::hang_up:
            break;
        case spoilt::lost:
            c.ignored_signals = {SIGHUP};
            break;
        case spoilt::too_large:
            if (asks(f)) {
                write_file(dir / "keyname.def", "K_" + std::string(huge_name, 'X'));
            } else {
                const std::string stem(196, 'd');
                for (int i = 0; i < many_drawings; ++i)
                    write_file(dir / ("bitmap/" + stem + std::to_string(10000 + i) + ".sbm"), "");
            }
            break;
        }
        if (const auto why = kit::cannot_run(c)) {
            not_here += "\n  " + describe(f) + " (" + *why + ")";
            continue;
        }
        const auto before = snapshot(dir.path());

        // Only with its output full, or too small, is the whole dialogue answered: the other
        // failures come first or break it off.
        const bool terminal = asks(f) && f.how != spoilt::no_terminal;
        const bool answered = f.how == spoilt::full || f.how == spoilt::size_limit || f.how == spoilt::size_signal;
        const kit::outcome o = run(c, terminal, answered ? key_names : V{}, f.how);
        if (f.how == spoilt::locked) // open again, for the look and the removal
            fs::permissions(dir / fs::path(f.output).parent_path(), fs::perms::owner_write, fs::perm_options::add);
        std::string message = f.message;
        if (message.compare(0, 2, "$0") == 0)
            message.replace(0, 2, c.path);
        EXPECT_NE(o.status, 0);
        EXPECT_EQ(o.status, f.status);
        EXPECT_EQ(o.err, message);
        EXPECT_EQ(o.out, "");
        // Nothing else is created and nothing changed: the previous output, the link or the
        // directory stays as it was, and no half-written or temporary file lies anywhere.
        EXPECT_EQ(snapshot(dir.path()), before);
    }
    if (!not_here.empty())
        GTEST_SKIP() << "cases this build cannot run:" << not_here;
}

TEST(Failures, TheSameRunsSucceedWithTheirOutputsIntact)
{
    // The counter-check: without the spoilt output every run of the table ends with 0, writes
    // nothing to standard error and leaves its output, in place of the previous one.
    std::string not_here; // the cases this build cannot run, each with its reason
    for (const failure& f : failures) {
        SCOPED_TRACE(describe(f));
        if (f.how == spoilt::too_large && !address_space_limitable())
            continue;
        kit::temp_dir dir;
        inputs(dir.path());
        if (has_previous(f))
            write_file(dir / f.output, previous);
        const kit::command c = command_for(f, dir.path());
        if (const auto why = kit::cannot_run(c)) {
            not_here += "\n  " + describe(f) + " (" + *why + ")";
            continue;
        }
        const kit::outcome o = run(c, asks(f), asks(f) ? key_names : V{});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        if (f.output.empty()) {
            EXPECT_NE(o.out, "");
        } else {
            ASSERT_TRUE(fs::is_regular_file(dir / f.output));
            const std::string text = read_file(dir / f.output);
            EXPECT_NE(text, previous);
            EXPECT_NE(text, "");
        }
    }
    if (!not_here.empty())
        GTEST_SKIP() << "cases this build cannot run:" << not_here;
}

TEST(Failures, MemoryTheRunCannotHaveIsAFailureLikeAnyOther)
{
    // Each writer under address-space limits from the least it starts in upward,
    // with a previous output (and, for pixsrc, a drawing of 6 MB): a run either succeeds or
    // ends with its failure status and message, never with an abort, and leaves the folder as
    // it was.
    if (!address_space_limitable())
        GTEST_SKIP() << "an address-space limit cannot bound this build";
    struct {
        const char* program;
        V args;
        std::string output; // "" for standard output
        int status;
        V messages; // what the failure may say
    } writers[] = {
        {"pixsrc", {"bitmap/x.sbm"}, "bitmap/x.c", 1, {"can't open bitmap/x.c for output\n"}},
        {"pixsrc", {"-i", "-s", "bitmap/x.sbm"}, "bitmap/x.c", 1, {"can't open bitmap/x.c for output\n"}},
        {"pixrules", {}, "bitmap.dep", 1,
         {std::string("pixrules: ") + std::strerror(ENOMEM) + "\n",
          std::string("pixrules: can't read bitmap: ") + std::strerror(ENOMEM) + "\n"}},
        {"keytab", {}, "", 1, {std::string("keytab: ") + std::strerror(ENOMEM) + "\n"}},
        {"slopetab", {}, "", 1, {std::string("slopetab: ") + std::strerror(ENOMEM) + "\n"}},
        {"barbtab", {}, "ahdtbl.c", 1, {"can't open output\n"}},
        {"stampgen", {"2", "13"}, "version.c", 1, {std::string("stampgen: ") + std::strerror(ENOMEM) + "\n"}},
        {"pixdraw", {"bitmap/x.sbm", "out.sbm"}, "out.sbm", 1,
         {"bitmap/x.sbm: too big to hold\n", "can't open bitmap/x.sbm\n", "can't open out.sbm for output\n"}},
    };
    std::string row(1024, '.');
    for (std::size_t k = 0; k < row.size(); k += 3)
        row[k] = '*';
    std::string big = row + "\n";
    while (big.size() < 6'000'000)
        big += row + "\n";
    constexpr long long step = 128 << 10;
    for (const auto& w : writers) {
        SCOPED_TRACE(w.program + (w.args.empty() ? "" : " " + w.args[0]));
        kit::temp_dir dir;
        inputs(dir.path());
        write_file(dir / "bitmap/x.sbm", big);
        kit::command c = kit::in(dir.path(), w.program, w.args);
        if (const auto why = kit::cannot_run([&] {
                kit::command limited = c;
                limited.memory_limit = step;
                return limited;
            }()))
            GTEST_SKIP() << *why;
        // From the least the program starts in at all (a limit of 0 beyond its start) upward.
        int failed = 0;
        for (long long limit = 0; limit < (4 << 20); limit += step) {
            SCOPED_TRACE("limit " + std::to_string(limit >> 10) + " kB");
            if (!w.output.empty())
                write_file(dir / w.output, previous);
            const auto before = snapshot(dir.path());
            c.memory_limit = limit;
            const kit::outcome o = kit::run(c);
            if (o.status == 0) {
                EXPECT_EQ(o.err, "");
                if (!w.output.empty()) {
                    EXPECT_NE(read_file(dir / w.output), previous);
                }
                continue;
            }
            ++failed;
            EXPECT_EQ(o.status, w.status);
            EXPECT_NE(std::find(w.messages.begin(), w.messages.end(), o.err), w.messages.end()) << o.err;
            EXPECT_EQ(o.out, "");
            EXPECT_TRUE(snapshot(dir.path()) == before);
        }
        // The big drawing takes more than the least limits give.
        if (std::string(w.program) == "pixsrc") {
            EXPECT_GT(failed, 0);
        }
    }
}

} // namespace
