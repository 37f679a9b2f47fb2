// pixsrc: turns a text drawing of a bitmap ('*' for a set pixel) into bitmap/<name>.c, a C
// array of the bitmap's rows as bytes or 16-bit words with width, height and hot-spot defines.
//
//   pixsrc [-i | -s] ... [input-file [bitmap-name]]
//
// The drawing is read line by line and each row is written as soon as it is packed, so memory
// grows with the width of a drawing and never with its height: the header line is only
// counted and scanned for the hot spot, a row is packed where the reader holds it (or, when
// it runs past the reader's buffer, piece by piece into its packed bytes), the characters
// beyond its values are read past, and its text goes out in stretches of bounded size.
#include "escaped.h"
#include "filename.h"
#include "identifier.h"
#include "output.h"
#include "pack.h"
#include "program.h"
#include "usage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// The output path "bitmap/%s.c" for name, of any length. On DOS the file goes to bitmap\;
// this host separates with '/'.
std::string output_path(const std::string& name)
{
    return "bitmap/" + name + ".c";
}

// Preallocation pays for its own calls from about this much text on.
constexpr std::uint64_t worth_preallocating = 1 << 20;

} // namespace

// What --help says: the synopsis and the options, one line each.
const dos::usage usage = {"pixsrc", "[-i | -s] ... [input-file [bitmap-name]]",
                          "-i         write the rows as 16-bit words instead of bytes\n"
                          "-s         write a shared array and its extern declaration\n"};

// One run, from the command line to the output in place; name is the bitmap name once it is
// known.
static int convert(int argc, char** argv, std::string& name)
{
    // The arguments as UTF-8: file names outside ASCII arrive whole on every host.
    const std::vector<std::string> args = dos::program_start(argc, argv);
    const std::size_t n_args = args.size();
    if (const auto status = dos::answer_help_or_version(args, usage))
        return *status;

    // 1. Options, only at the front, each a whole argument; repeats change nothing.
    int integer_p = 0, standard_p = 0;
    std::size_t arg = 1;
    for (; arg < n_args; ++arg) {
        if (args[arg] == "-i")
            integer_p = 1;
        else if (args[arg] == "-s")
            standard_p = 1;
        else
            break;
    }

    // 2. Input and name: the first other argument is the input file, the next the name.
    const char* input_name = "standard input"; // how a read error names standard input
    std::unique_ptr<dos::text_file> f;
    if (arg < n_args) {
        name = arg + 1 < n_args ? args[arg + 1] : dos::base_name(args[arg]);
        f = dos::text_file::open(args[arg].c_str());
        if (!f && errno == ENOMEM)
            throw std::bad_alloc(); // no memory for its buffer: as below, with the name
        if (!f) {
            std::fprintf(stderr, "can't open %s\n", args[arg].c_str());
            return 1;
        }
        input_name = args[arg].c_str();
    } else {
        f = std::make_unique<dos::text_file>(stdin);
    }
    // The name is the prefix of every identifier written: one that makes no C identifiers would
    // give a source that does not compile, or whose lines a file's name writes.
    if (!dos::c_identifier(name)) {
        std::fprintf(stderr, "pixsrc: \"%s\" makes no C name: rename the drawing or give a name\n",
                     dos::escaped(name).c_str());
        return 1;
    }

    // 3. Header line, counted and scanned for the hot spot. An input with no line at all is
    // empty (a read failure before the first line counts as that too).
    dos::drawing_header h;
    if (!dos::read_drawing_header(*f, h)) {
        std::fprintf(stderr, "empty input\n");
        return 1;
    }

    // 4. Output file, only now, so that input failures leave nothing behind. It replaces the
    // previous one only when it is complete: any failure from here on leaves that as it was.
    const std::string outfname = output_path(name);
    dos::output_file output;
    if (!output.open(outfname.c_str())) {
        std::fprintf(stderr, "can't open %s for output\n", outfname.c_str());
        return 1;
    }
    std::FILE* g = output.stream();

    // The text of a big drawing in a file preallocated, as many rows as the rest of it holds at
    // its width, but never more than the drawing takes itself on the disk (a drawing of longer
    // rows has fewer; one with holes counts only the blocks it takes): the writes then cost
    // less, and what the text does not take is given back.
    const std::uint64_t n_bytes = f->size_hint();
    if (const std::uint64_t n = std::min(pixsrc::text_estimate(h, integer_p != 0, n_bytes), n_bytes);
        n >= worth_preallocating)
        output.preallocate(n);

    // 5. The text, then the rows one by one. A read error ends the run with a message and
    // status 1, and so does a row that runs past the reader's buffer when the host cannot hold
    // its packed bytes; the text so far is then dropped. A write that failed on the way (an
    // early flush to a full disk) leaves the stream's error flag set even when the close
    // succeeds: either failure gives 255.
    switch (pixsrc::write_bitmap(*f, h, name, integer_p != 0, standard_p != 0, g)) {
    case pixsrc::outcome::written:
        break;
    case pixsrc::outcome::read_error:
        std::fprintf(stderr, "can't read %s\n", input_name);
        return 1;
    case pixsrc::outcome::row_too_wide:
        std::fprintf(stderr, "can't hold a row of %llu pixels\n", static_cast<unsigned long long>(h.width));
        return 1;
    }
    if (!output.commit())
        return 255;
    return 0;
}

int main(int argc, char** argv)
{
    std::string name = "bitmap"; // held without an allocation
    try {
        return convert(argc, argv, name);
    } catch (const std::bad_alloc&) {
        // Memory the run cannot have, wherever it was wanted, is an output that cannot be
        // made; the temporary file has gone with the output, so the folder is as it was.
        std::fprintf(stderr, "can't open bitmap/%s.c for output\n", name.c_str());
        return 1;
    }
}
