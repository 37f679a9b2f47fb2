// Output failures across the kit: every program that writes, once against a full device and
// once against an output that cannot be opened, ends with the status and the message that its
// manual page gives, never with 0, and leaves the folder as that page says. keyprobe, which
// needs a terminal, runs on a pseudo-terminal here, and once without any terminal at all.
#include "harness.h"

#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

using kit::read_file;
using kit::write_file;
using V = std::vector<std::string>;

// How the output is spoilt.
enum class spoilt {
    full,        // a full device: the output file is a link to /dev/full, or standard output is it
    unopenable,  // a directory stands where the output file would be
    no_terminal, // the program that asks at the terminal runs without one
};

struct failure {
    const char* program;
    V args;
    std::string output; // the output file, relative to the run's folder; "" for standard output
    spoilt how;
    int status;
    std::string message; // standard error; "$0" stands for the program's path
};

// The key names in the folder's keyname.def, each answered with a key when it is asked for.
const V key_names = {"K_ESC", "K_F1"};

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
    {"pixrules", {}, "bitmap.dep", spoilt::full, 1, ""},
    {"pixrules", {}, "bitmap.dep", spoilt::unopenable, 1, ""},
    {"keytab", {}, "", spoilt::full, 1, "write error\n"},
    {"slopetab", {}, "", spoilt::full, 1, "write error\n"},
    {"barbtab", {}, "ahdtbl.c", spoilt::full, 1, "can't write output\n"},
    {"barbtab", {}, "ahdtbl.c", spoilt::unopenable, 1, "can't open output\n"},
    {"stampgen", {"2", "13"}, "version.c", spoilt::full, 1, ""},
    {"stampgen", {"2", "13"}, "version.c", spoilt::unopenable, 1, ""},
    {"keyprobe", {}, "key.h", spoilt::full, 2, "$0: couldn't write key.h\n"},
    {"keyprobe", {}, "key.h", spoilt::unopenable, 2, "$0: couldn't open key.h\n"},
    {"keyprobe", {}, "key.h", spoilt::no_terminal, 4, "$0: couldn't open the terminal\n"},
};

bool asks(const failure& f)
{
    return std::string(f.program) == "keyprobe";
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
    write_file(dir / "bitmap/arrow.sbm", "9 2.................\n"
                                         ".........*..........\n"
                                         "........***.........\n"
                                         "*******************.\n");
    std::string names;
    for (const auto& n : key_names)
        names += n + "\n";
    write_file(dir / "keyname.def", names);
}

// Runs c; a program that asks at the terminal on a pseudo-terminal of its own, where the names
// given are asked for and answered.
kit::outcome run(const kit::command& c, bool terminal, const V& asked)
{
    if (!terminal)
        return kit::run(c);
    kit::pty_session s(c);
    for (const auto& name : asked) {
        EXPECT_TRUE(s.wait_for("Type " + name)) << "the screen has: " << s.screen();
        s.type("a");
    }
    return s.wait();
}

kit::command command_for(const failure& f, const fs::path& dir)
{
    kit::command c;
    c.path = kit::program(f.program);
    c.args = f.args;
    c.cwd = dir;
    c.env = {"TERM=xterm"};
    return c;
}

std::string describe(const failure& f)
{
    std::string s = f.program;
    for (const auto& a : f.args)
        s += " " + a;
    s += f.how == spoilt::full         ? ", full device: "
         : f.how == spoilt::unopenable ? ", unopenable: "
                                       : ", no terminal: ";
    return s + (f.output.empty() ? "standard output" : f.output);
}

TEST(Failures, EveryWriterReportsItsSpoiltOutput)
{
    ASSERT_TRUE(fs::exists("/dev/full"));
    for (const failure& f : failures) {
        SCOPED_TRACE(describe(f));
        kit::temp_dir dir;
        inputs(dir.path());
        kit::command c = command_for(f, dir.path());
        if (f.how == spoilt::no_terminal)
            c.new_session = true; // no controlling terminal
        else if (f.output.empty())
            c.stdout_to = "/dev/full";
        else if (f.how == spoilt::full)
            fs::create_symlink("/dev/full", dir / f.output);
        else
            fs::create_directory(dir / f.output);
        const auto before = snapshot(dir.path());

        // Only with its output full does the dialogue take place: the other failures come first.
        const bool terminal = asks(f) && f.how != spoilt::no_terminal;
        const kit::outcome o = run(c, terminal, f.how == spoilt::full ? key_names : V{});
        std::string message = f.message;
        if (message.compare(0, 2, "$0") == 0)
            message.replace(0, 2, c.path);
        EXPECT_NE(o.status, 0);
        EXPECT_EQ(o.status, f.status);
        EXPECT_EQ(o.err, message);
        EXPECT_EQ(o.out, "");
        // Nothing else is created and nothing changed: the link or the directory stays as it
        // was, and no half-written file lies elsewhere.
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST(Failures, TheSameRunsSucceedWithTheirOutputsIntact)
{
    // The counter-check: without the spoilt output every run of the table ends with 0, writes
    // nothing to standard error and leaves its output.
    for (const failure& f : failures) {
        SCOPED_TRACE(describe(f));
        kit::temp_dir dir;
        inputs(dir.path());
        const kit::outcome o = run(command_for(f, dir.path()), asks(f), asks(f) ? key_names : V{});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        if (f.output.empty()) {
            EXPECT_NE(o.out, "");
        } else {
            EXPECT_TRUE(fs::is_regular_file(dir / f.output) && fs::file_size(dir / f.output) > 0);
        }
    }
}

} // namespace
