#include "harness.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kit {

std::string program(const std::string& name)
{
    return std::string(KIT_BIN_DIR) + "/" + name;
}

namespace {

int open_or_die(const char* path, int flags)
{
    int fd = ::open(path, flags, 0644);
    if (fd < 0)
        throw std::runtime_error(std::string("cannot open ") + path + ": " + std::strerror(errno));
    return fd;
}

} // namespace

outcome run(const command& c)
{
    temp_dir scratch;
    const fs::path in = scratch / "stdin", out = scratch / "stdout", err = scratch / "stderr";
    write_file(in, c.input.value_or(""));
    const std::string out_path = c.stdout_to.value_or(out.string());

    std::vector<std::string> argv = c.argv.value_or(std::vector<std::string>{c.path});
    if (!c.argv)
        argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::vector<char*> av;
    for (auto& a : argv)
        av.push_back(a.data());
    av.push_back(nullptr);

    int in_fd = open_or_die(c.input ? in.c_str() : "/dev/null", O_RDONLY);
    int out_fd = open_or_die(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    int err_fd = open_or_die(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC);

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        if (!c.cwd.empty() && chdir(c.cwd.c_str()) != 0)
            _exit(126);
        for (const auto& e : c.env) {
            auto eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        execv(c.path.c_str(), av.data());
        _exit(127);
    }
    close(in_fd);
    close(out_fd);
    close(err_fd);

    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    outcome o;
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (!c.stdout_to)
        o.out = read_file(out);
    o.err = read_file(err);
    return o;
}

temp_dir::temp_dir()
{
    std::string tmpl = (fs::temp_directory_path() / "kit-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

temp_dir::~temp_dir()
{
    std::error_code ec;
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
