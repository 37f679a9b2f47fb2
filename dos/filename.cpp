/*
 * Trims a copy of the path from both ends, then lower-cases it.
 */
#include "filename.h"

namespace dos {

std::string base_name(const std::string& path)
{
    std::string name = path;
    const std::string::size_type sep = name.find_last_of("/\\");
    if (sep != std::string::npos)
        name.erase(0, sep + 1);
    // Only after the directory is gone: the dots in "../a.b" would otherwise leave nothing.
    const std::string::size_type dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

} // namespace dos
