// The Windows back end of the harness: programs started with CreateProcessW, their standard
// streams files or the null device, their status the process's exit code.
#include "harness.h"
#include "windows/utf8.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <windows.h>

namespace kit {

namespace {

using dos::windows::widen;

// One argument quoted as the C run-time and CommandLineToArgvW split it again: in quotes when
// it is empty or holds white space or a quote, each quote escaped, and the backslashes before
// a quote (or before the closing quote) doubled.
std::wstring quoted(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t ch : arg) {
        if (ch == L'\\') {
            ++backslashes;
            continue;
        }
        q.append(ch == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        q += ch;
    }
    q.append(2 * backslashes, L'\\');
    return q + L"\"";
}

std::wstring command_line(const command& c)
{
    std::vector<std::string> argv = c.argv.value_or(std::vector<std::string>{c.path});
    if (!c.argv)
        argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::wstring line;
    for (const auto& a : argv)
        line += (line.empty() ? L"" : L" ") + quoted(widen(a));
    return line;
}

// The environment block of the harness with c's changes: "NAME=value" set, "NAME" removed.
// Names compare without regard to case, as Windows has them.
std::wstring environment(const command& c)
{
    std::vector<std::wstring> vars;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1)
            vars.emplace_back(p);
        FreeEnvironmentStringsW(block);
    }
    auto name_of = [](const std::wstring& v) { return v.substr(0, v.find(L'=', 1)); };
    for (const auto& e : c.env) {
        const std::wstring change = widen(e);
        const std::wstring name = name_of(change);
        std::erase_if(vars, [&](const std::wstring& v) { return _wcsicmp(name_of(v).c_str(), name.c_str()) == 0; });
        if (change.find(L'=') != std::wstring::npos)
            vars.push_back(change);
    }
    std::wstring block;
    for (const auto& v : vars)
        block += v + L'\0';
    return block + L'\0';
}

struct handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~handle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

// An inheritable handle on path, for reading or for writing (created or emptied).
HANDLE open_std(const fs::path& path, bool write)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE h = CreateFileW(path.wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                 write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path.string());
    return h;
}

} // namespace

outcome run(const command& c)
{
    if (c.input_then_error || c.file_size_limit || c.memory_limit || c.open_files_limit || c.umask ||
        c.unprivileged || !c.ignored_signals.empty() || !c.blocked_signals.empty() ||
        c.signal_at_first_write || c.at_first_write)
        throw std::logic_error("a POSIX-only option of the harness, on Windows");
    temp_dir scratch;
    const fs::path in = scratch / "stdin", out = scratch / "stdout", err = scratch / "stderr";
    write_file(in, c.input.value_or(""));
    handle in_h{open_std(c.input ? in : fs::path("NUL"), false)};
    handle out_h{c.stdout_unwritable ? open_std(in, false)
                                     : open_std(c.stdout_to ? fs::path(*c.stdout_to) : out, true)};
    handle err_h{open_std(err, true)};

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_h.h;
    si.hStdOutput = out_h.h;
    si.hStdError = err_h.h;
    PROCESS_INFORMATION pi{};
    std::wstring line = command_line(c);
    std::wstring env = environment(c);
    const std::wstring app = widen(c.path), cwd = c.cwd.wstring();
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (c.new_session ? DETACHED_PROCESS : 0);
    // Under wine a start has been seen to fail once while several tests ran at once: it is
    // tried again a few times before it counts, unless the program is not there at all.
    bool started = false;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0)
            Sleep(200);
        started = CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE, flags, env.data(),
                                 cwd.empty() ? nullptr : cwd.c_str(), &si, &pi) != 0;
        error = started ? 0 : GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            break;
    }
    if (!started)
        throw std::runtime_error("the harness could not run " + c.path + ": CreateProcessW failed (error " +
                                 std::to_string(error) + ")");
    CloseHandle(pi.hThread);
    handle process{pi.hProcess};
    const DWORD wait_ms = c.time_limit ? static_cast<DWORD>(c.time_limit->count()) : INFINITE;
    bool too_long = false;
    const DWORD waited = WaitForSingleObject(process.h, wait_ms);
    if (waited == WAIT_TIMEOUT) {
        too_long = true;
        TerminateProcess(process.h, 124);
        WaitForSingleObject(process.h, INFINITE);
    } else if (waited != WAIT_OBJECT_0) {
        throw std::runtime_error("the harness lost " + c.path + " before its end (error " +
                                 std::to_string(GetLastError()) + ")");
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process.h, &code))
        throw std::runtime_error("the harness cannot read the status of " + c.path);

    // The files are read only once the harness's own handles on them are closed.
    CloseHandle(std::exchange(in_h.h, INVALID_HANDLE_VALUE));
    CloseHandle(std::exchange(out_h.h, INVALID_HANDLE_VALUE));
    CloseHandle(std::exchange(err_h.h, INVALID_HANDLE_VALUE));
    outcome o;
    o.status = too_long ? 124 : static_cast<int>(code);
    if (!c.stdout_to && !c.stdout_unwritable)
        o.out = read_file(out);
    o.err = read_file(err);
    return o;
}

} // namespace kit
