// Output files: the check that a generated text arrived whole, and files that are replaced
// whole or not at all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace dos {

namespace replace {
struct pending;
}

// Closes an output stream and tells whether everything written to it arrived: false when a
// write failed on the way (an early flush to a full disk sets the stream's error flag, though
// the close itself may then succeed) or the close could not write the rest.
bool close_output(std::FILE* f);

// A program's output file, replaced whole or not at all. The text goes to a new temporary file
// in the target's own folder, which takes the target's place only when commit() finds that all
// of it arrived. A run that fails (a write error, an input it cannot read, an ending signal, an
// output dropped without commit) leaves the target exactly as it was before, or absent if it
// was absent, and no temporary file behind.
//
// The open fails where fopen(path, "w") fails (a read-only file, a directory, a folder where no
// file can be made), and then nothing is created. A new file gets the mode fopen gives it, a
// replaced one keeps its mode; a symbolic link is followed to the file it names. A target that
// a rename cannot replace as it stands (a device or FIFO, a file with other links or another
// owner, a folder that takes no new file) is written in place, as fopen would write it.
class output_file {
public:
    output_file() = default;
    ~output_file(); // drops the text when commit() was not called
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // False (errno set) where fopen(path, "w") would fail.
    bool open(const char* path);

    // The stream to write the text to, from a successful open() to commit().
    std::FILE* stream() const { return f_; }

    // Preallocates about n bytes of text, where the host can at once and it pays (a file system
    // that allocates a file's space ahead): the writes then cost less. The file still holds just
    // the text written, and commit() gives back what the text did not take. Nothing is
    // preallocated for a target written in place, nor where the host cannot.
    void preallocate(std::uint64_t n);

    // Closes the stream and puts the text in the target's place; false when any of it did not
    // arrive, and then the target is as it was.
    bool commit();

private:
    std::FILE* f_ = nullptr;
    replace::pending* pending_ = nullptr; // the temporary file; null when written in place
    bool preallocated_ = false;           // space preallocated in it
    std::unique_ptr<char[]> buffer_;      // the stream's, when it writes a temporary file (the
                                          // C library's BUFSIZ is 512 on some hosts); on the heap,
                                          // where a small program's stack would take new pages
                                          // for it
};

} // namespace dos
