// Fuzzing pixsrc in-process: the whole conversion (its drawing reader, row packer and writer) runs
// on each input, and the file it writes is checked against what the input asks for. Built twice:
// fuzz_pixsrc with the packing this host uses (SSE2 on x86), fuzz_pixsrc_portable with the
// portable packing in 64-bit words.
//
// The first byte of an input chooses the options (bit 0: -i, bit 1: -s) and how the rest is
// used (bit 2):
// - raw: the rest is the drawing file, byte for byte. bitmap/x.c must be exactly the text that
//   a plain, character-by-character model of the conversion gives for it.
// - pixels: the rest is a width, a hot spot and random pixels, from which a well-formed drawing
//   is made. Reading bitmap/x.c back must give that width, height, hot spot and every pixel,
//   and nothing set beyond the width.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../../pixsrc/pack.h"
#include "output.h"

// The variant fuzz_pixsrc_portable is built with the packing of a host without SSE2.
#if defined(PIXSRC_PORTABLE) && defined(PIXSRC_SSE2)
#error "fuzz_pixsrc_portable would test the SSE2 packing"
#endif

namespace {

// ---- The folder the converter runs in -----------------------------------------------------

// A temporary folder holding bitmap/, made once; each run goes there and back. It is removed at
// the end of the fuzzing (but left behind by a failure, with the last input in it).
struct work_dir {
    std::string path;
    int home = -1;

    work_dir()
    {
        char tmpl[] = "/tmp/fuzz-pixsrc-XXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        path = tmpl;
        if (mkdir((path + "/bitmap").c_str(), 0755) != 0)
            std::abort();
        home = open(".", O_RDONLY | O_DIRECTORY);
        if (home < 0)
            std::abort();
    }

    ~work_dir()
    {
        unlink((path + "/bitmap/x.c").c_str());
        rmdir((path + "/bitmap").c_str());
        unlink((path + "/in.sbm").c_str());
        rmdir(path.c_str());
        close(home);
    }
};

work_dir& work()
{
    static work_dir w;
    return w;
}

void put_file(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        std::abort();
}

// The file's text, or false when it does not exist.
bool get_file(const std::string& path, std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.append(chunk, n);
    std::fclose(f);
    return true;
}

struct result {
    int status;
    bool written;     // bitmap/x.c exists
    std::string text; // its text
};

// Runs the conversion on the drawing as "pixsrc [-i] [-s] in.sbm x" runs it: the header line,
// then the output file (only when there is a header), the text and its commit. The status is
// pixsrc's: 1 for an input without a line, 255 when the text did not arrive whole.
int run_conversion(bool words, bool shared)
{
    const std::unique_ptr<dos::text_file> f = dos::text_file::open("in.sbm");
    if (!f)
        std::abort();
    dos::drawing_header h;
    if (!dos::read_drawing_header(*f, h))
        return 1;
    dos::output_file output;
    if (!output.open("bitmap/x.c"))
        std::abort();
    if (pixsrc::write_bitmap(*f, h, "x", words, shared, output.stream()) != pixsrc::outcome::written)
        return 1;
    return output.commit() ? 0 : 255;
}

result convert(const std::string& drawing, bool words, bool shared)
{
    work_dir& w = work();
    if (chdir(w.path.c_str()) != 0)
        std::abort();
    put_file("in.sbm", drawing);
    unlink("bitmap/x.c");
    result r;
    r.status = run_conversion(words, shared);
    r.written = get_file("bitmap/x.c", r.text);
    if (fchdir(w.home) != 0)
        std::abort();
    return r;
}

// ---- The plain model of the conversion ----------------------------------------------------

// The lines of a file as DOS text mode reads them: carriage returns dropped, a Ctrl-Z ends the
// input; every line but the last ends with its line feed.
std::vector<std::string> text_lines(const std::string& bytes)
{
    std::string text;
    for (char c : bytes) {
        if (c == 0x1a)
            break;
        if (c != '\r')
            text += c;
    }
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        line += c;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// A line as the converter sees it: its text ends at its first NUL.
std::string c_text(const std::string& line)
{
    return line.substr(0, line.find('\0'));
}

// Reads a number at p as "%d" does (white space, a sign, digits) into the target's 16-bit int:
// the low 16 bits of the number as written, which arithmetic modulo 2^64 keeps exactly.
bool scan_number(const std::string& s, std::size_t& p, std::int16_t& value)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (p < s.size() && space(s[p]))
        ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-'))
        negative = s[p++] == '-';
    if (p == s.size() || !digit(s[p]))
        return false;
    std::uint64_t n = 0;
    for (; p < s.size() && digit(s[p]); ++p)
        n = n * 10 + std::uint64_t(s[p] - '0');
    value = std::int16_t(std::uint16_t(negative ? 0 - n : n));
    return true;
}

std::string format(const char* fmt, unsigned value)
{
    char s[16];
    std::snprintf(s, sizeof s, fmt, value);
    return s;
}

// What bitmap/x.c must hold for the drawing; false when the drawing holds no line (the run then
// fails with "empty input" and writes nothing).
bool model(const std::string& drawing, bool words, bool shared, std::string& out)
{
    const std::vector<std::string> lines = text_lines(drawing);
    if (lines.empty())
        return false;
    const std::string header = c_text(lines[0]);
    const char* element = words ? "" : " char";
    out = "/* bitmap */\n";
    std::int16_t x, y;
    std::size_t p = 0;
    if (scan_number(header, p, x) && scan_number(header, p, y))
        out += "#define x_hot_x " + std::to_string(x) + "\n#define x_hot_y " + std::to_string(y) + "\n";
    if (shared)
        out += std::string("#ifdef EXTERN_BITMAP_DECL\nextern unsigned") + element + " x_bits[];\n#else\n";
    out += std::string(shared ? "" : "static ") + "unsigned" + element + " x_bits[] = {\n  ";

    const std::size_t width = header.size() - (!header.empty() && header.back() == '\n');
    const std::size_t n_bytes = (width + 7) / 8;
    // One value at least per row, in either form.
    const std::size_t n_values = std::max<std::size_t>(1, words ? (n_bytes + 1) / 2 : n_bytes);
    std::size_t height = 0;
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const std::string row = c_text(lines[l]);
        if (row.empty())
            break;
        auto pixel = [&row](std::size_t k) { return k < row.size() && row[k] == '*'; };
        auto byte = [&pixel](std::size_t i) {
            unsigned b = 0;
            for (std::size_t bit = 0; bit < 8; ++bit)
                if (pixel(8 * i + bit))
                    b |= 0x80u >> bit;
            return b;
        };
        for (std::size_t v = 0; v < n_values; ++v) {
            if (words)
                out += format("0x%04x,", byte(2 * v) << 8 | byte(2 * v + 1));
            else
                out += format("0x%02x,", byte(v));
        }
        out += "\n  ";
        ++height;
    }
    out += std::string("};\n") + (shared ? "#endif\n" : "") + "#define x_width " + std::to_string(width) +
           "\n#define x_height " + std::to_string(height) + "\n";
    return true;
}

void check_raw(const std::string& drawing, bool words, bool shared)
{
    const result r = convert(drawing, words, shared);
    std::string want;
    if (!model(drawing, words, shared, want)) {
        if (r.status != 1 || r.written)
            std::abort(); // an input without a line fails and creates nothing
        return;
    }
    if (r.status != 0 || !r.written || r.text != want)
        std::abort();
}

// ---- Random pixels, drawn and read back -----------------------------------------------------

// Reads the next unsigned hex value of a row line at p ("0x..,"), advancing p.
bool hex_value(const std::string& s, std::size_t& p, unsigned digits, unsigned& value)
{
    if (s.compare(p, 2, "0x") != 0 || p + 2 + digits >= s.size() || s[p + 2 + digits] != ',')
        return false;
    value = 0;
    for (unsigned i = 0; i < digits; ++i) {
        const char c = s[p + 2 + i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return false;
        value = value << 4 | unsigned(d);
    }
    p += 3 + digits;
    return true;
}

void check_pixels(const std::uint8_t* data, std::size_t size, bool words, bool shared)
{
    if (size < 8)
        return;
    // Width 1 to 1100 (beyond the 1024 pixels of the target, too), the hot spot (a 32-bit
    // number, which must come out in the target's 16 bits, and a small one), then one bit per
    // pixel, row by row.
    const std::size_t width = 1 + (std::size_t(data[0]) << 8 | data[1]) % 1100;
    const std::int32_t hot_x =
        std::int32_t(std::uint32_t(data[2]) << 24 | data[3] << 16 | data[4] << 8 | data[5]);
    const std::int8_t hot_y = std::int8_t(data[6]);
    data += 7;
    size -= 7;
    const std::size_t height = size * 8 / width;

    // The header line: the hot spot when it fits the width, filled up with dots.
    std::string header = std::to_string(hot_x) + " " + std::to_string(int(hot_y));
    const bool has_hot = header.size() < width; // and a dot after it, so no digit joins it
    if (!has_hot)
        header.clear();
    header.resize(width, '.');
    std::string drawing = header + "\n";
    std::vector<bool> pixels;
    for (std::size_t r = 0; r < height; ++r) {
        std::string row;
        for (std::size_t k = 0; k < width; ++k) {
            const std::size_t bit = r * width + k;
            const bool set = data[bit / 8] >> (bit % 8) & 1;
            pixels.push_back(set);
            row += set ? '*' : ". -"[bit % 3]; // anything but '*' is a clear pixel
        }
        // Clear pixels at the end of a row may be left out.
        if (data[0] & 1)
            row.erase(row.find_last_of('*') == std::string::npos ? 0 : row.find_last_of('*') + 1);
        drawing += row + (data[0] & 2 ? "\r\n" : "\n");
    }

    const result r = convert(drawing, words, shared);
    if (r.status != 0 || !r.written)
        std::abort();
    const std::string& s = r.text;
    std::string head = "/* bitmap */\n";
    if (has_hot)
        head += "#define x_hot_x " + std::to_string(std::int16_t(hot_x)) + "\n#define x_hot_y " +
                std::to_string(int(hot_y)) + "\n";
    const std::string element = words ? "" : " char";
    if (shared)
        head += "#ifdef EXTERN_BITMAP_DECL\nextern unsigned" + element + " x_bits[];\n#else\n";
    head += std::string(shared ? "" : "static ") + "unsigned" + element + " x_bits[] = {\n  ";
    if (s.compare(0, head.size(), head) != 0)
        std::abort();

    // Every row: the values the width asks for, each pixel in its bit, nothing beyond.
    const unsigned bits = words ? 16 : 8, digits = words ? 4 : 2;
    const std::size_t n_values = ((width + 7) / 8 + (words ? 1 : 0)) / (words ? 2 : 1);
    std::size_t p = head.size();
    for (std::size_t row = 0; row < height; ++row) {
        for (std::size_t v = 0; v < n_values; ++v) {
            unsigned value;
            if (!hex_value(s, p, digits, value))
                std::abort();
            for (unsigned b = 0; b < bits; ++b) {
                const std::size_t k = v * bits + b;
                const bool set = value >> (bits - 1 - b) & 1;
                if (set != (k < width && pixels[row * width + k]))
                    std::abort();
            }
        }
        if (s.compare(p, 3, "\n  ") != 0)
            std::abort();
        p += 3;
    }
    const std::string tail = std::string("};\n") + (shared ? "#endif\n" : "") + "#define x_width " +
                             std::to_string(width) + "\n#define x_height " + std::to_string(height) + "\n";
    if (s.compare(p, std::string::npos, tail) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool words = data[0] & 1, shared = data[0] & 2, pixels = data[0] & 4;
    if (pixels)
        check_pixels(data + 1, size - 1, words, shared);
    else
        check_raw(std::string(reinterpret_cast<const char*>(data + 1), size - 1), words, shared);
    return 0;
}
