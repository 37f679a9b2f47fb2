/*
 * Makes the commands that tests run, tells which of them the build's emulator rules out, and
 * provides temporary folders, whole-file access and text helpers. in() decides whether a command
 * is built for the target, and cannot_run() relies on that mark together with emulator(). Failing
 * to make a folder or to open a file for reading throws, so a test does not go on with made-up
 * contents.
 */
#include "harness.h"
#include "harness_config.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kit {

std::string program(const std::string& name)
{
    return std::string(DOSGEN_BIN_DIR) + "/" + name + DOSGEN_EXE_SUFFIX;
}

std::string programs_for_builds()
{
    return DOSGEN_PROGRAMS_FOR_BUILDS;
}

command in(const fs::path& dir, const std::string& program, std::vector<std::string> args,
           std::vector<std::string> env)
{
    command c;
    // A bare name such as "pixsrc" becomes a path in the build's folder; "/bin/sh" holds a slash
    // and stays as given.
    c.for_target = program.find_first_of("/\\") == std::string::npos;
    c.path = c.for_target ? kit::program(program) : program;
    c.args = std::move(args);
    c.cwd = dir;
    c.env = std::move(env);
    return c;
}

const std::vector<std::string>& emulator()
{
    static const std::vector<std::string> command = DOSGEN_EMULATOR;
    return command;
}

std::optional<std::string> cannot_run(const command& c)
{
    if (!c.for_target || emulator().empty())
        return std::nullopt;
    const std::string under = "under the emulator " + emulator().front() + ", ";
    if (c.signal_at_first_write || c.at_first_write)
        return under + "the program's own system calls cannot be traced (ptrace)";
    if (c.memory_limit)
        return under + "a memory limit bounds the emulator, not the program's own allocations";
    if (c.argv && c.argv->empty())
        return under + "a program always gets its own name as argv[0]";
    // Only the file name counts, so /usr/bin/qemu-arm passes; exec_vector() hands argv[0] on with
    // -0 under the same test.
    if (c.argv && !fs::path(emulator().front()).filename().string().starts_with("qemu-"))
        return under + "the program's argv[0] cannot be chosen";
    return std::nullopt;
}

std::string printable(const std::string& bytes)
{
    std::string s;
    for (const char ch : bytes) {
        // Where char is signed, byte 0xe9 would be negative and pass for a control byte, then
        // print widened; as unsigned it gives \xe9.
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\\')
            s += "\\\\";
        else if (b == '\t')
            s += "\\t";
        else if (b == '\r')
            s += "\\r";
        else if ((b < 0x20 && b != '\n') || b >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            s += hex;
        } else {
            s += ch;
        }
    }
    return s;
}

temp_dir::temp_dir()
{
    thread_local std::mt19937_64 random{std::random_device{}()}; // runs may start side by side
    const fs::path base = fs::temp_directory_path();
    for (int tries = 0; tries < 100; ++tries) {
        char name[32];
        std::snprintf(name, sizeof name, "kit-test-%08llx", static_cast<unsigned long long>(random() & 0xffffffff));
        // False means the name is already taken, so another is tried: the destructor deletes the
        // whole folder, which must be one made here.
        if (fs::create_directory(base / name)) {
            path_ = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    // With ec given, a failed removal is ignored instead of throwing out of the destructor.
    fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
    if (!f)
        throw std::runtime_error("cannot write " + p.string());
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> v;
    std::string::size_type start = 0;
    // "a\n\nb" gives "a", "" and "b"; "a\n" gives "a" alone, and empty text no lines.
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        if (nl == std::string::npos) {
            v.push_back(text.substr(start));
            break;
        }
        v.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return v;
}

} // namespace kit
