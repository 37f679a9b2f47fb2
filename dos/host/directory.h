// Reading the entries of a directory, the host's part of the directory search (findfile).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace dos {

class directory {
public:
    // Opens the directory at the UTF-8 path. One that does not exist, or is no directory, has
    // no entries; one that cannot be opened otherwise reports that by error().
    explicit directory(const std::string& path);
    ~directory();
    directory(const directory&) = delete;
    directory& operator=(const directory&) = delete;

    // The UTF-8 name of the next ordinary file whose name wanted accepts: no directory, device
    // or other special file, nothing the host hides (a name beginning with '.', and on Windows
    // the hidden and system attributes), and on a host with links, a link only when it leads to
    // an ordinary file. What a name stands for is looked at only when it is wanted, so an entry
    // that cannot be looked at matters only then. Entries come in the directory's own order,
    // each once. False when there are no more, or the directory cannot be read further.
    bool next(std::string& name, const std::function<bool(const std::string&)>& wanted);

    // 0 when next() has found the end; otherwise the errno value of the failure (EACCES, EIO,
    // ...) that ended the reading. A failure is the end: next() finds nothing more.
    int error() const;

    struct entries; // the host's handle and what it has read

private:
    std::unique_ptr<entries> e_;
};

} // namespace dos
