#include "harness.h"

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

temp_dir::temp_dir()
{
    thread_local std::mt19937_64 random{std::random_device{}()}; // runs may start side by side
    const fs::path base = fs::temp_directory_path();
    for (int tries = 0; tries < 100; ++tries) {
        char name[32];
        std::snprintf(name, sizeof name, "kit-test-%08llx", static_cast<unsigned long long>(random() & 0xffffffff));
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
