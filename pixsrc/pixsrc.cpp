// pixsrc: turns a text drawing of a bitmap ('*' for a set pixel) into bitmap/<name>.c, a C
// array of the bitmap's rows as bytes or 16-bit words with width, height and hot-spot defines.
//
//   pixsrc [-i | -s] ... [input-file [bitmap-name]]
//
// The drawing is read line by line and each row is written as soon as it is packed, so memory
// grows with the width of a drawing and never with its height.
#include "filename.h"
#include "output.h"
#include "textfile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---- File-scope tables -------------------------------------------------------------------------

// reversed[b] is b with its bits in the opposite order: a mask in which bit k stands for the
// character k turns into a byte whose most significant bit is the leftmost pixel.
constexpr std::array<unsigned char, 256> make_reversed()
{
    std::array<unsigned char, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned r = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (b & (1u << bit))
                r |= 0x80u >> bit;
        t[b] = static_cast<unsigned char>(r);
    }
    return t;
}
constexpr std::array<unsigned char, 256> reversed = make_reversed();

// byte_text[b] is the text "0x%02x," gives for b, padded to 8 characters so that one 8-byte copy
// puts it down (the 3 bytes of padding are overwritten by what follows).
// pair_text[b] is "%02x," for b, padded to 4: the low half and comma of a word.
struct hex_tables {
    char byte_text[256][8];
    char pair_text[256][4];
};
constexpr hex_tables make_hex_tables()
{
    constexpr char digits[] = "0123456789abcdef";
    hex_tables t{};
    for (unsigned b = 0; b < 256; ++b) {
        const char hi = digits[b >> 4], lo = digits[b & 15];
        const char byte_text[8] = {'0', 'x', hi, lo, ',', 0, 0, 0};
        const char pair_text[4] = {hi, lo, ',', 0};
        for (int i = 0; i < 8; ++i)
            t.byte_text[b][i] = byte_text[i];
        for (int i = 0; i < 4; ++i)
            t.pair_text[b][i] = pair_text[i];
    }
    return t;
}
constexpr hex_tables hex = make_hex_tables();

// ---- Small routines ----------------------------------------------------------------------------

// The 16-bit word of two packed bytes, the first in the high half whatever the machine's order.
std::uint16_t swap(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// The output path "bitmap/%s.c" for name, of any length. On DOS the file goes to bitmap\;
// this host separates with '/'.
std::string output_path(const std::string& name)
{
    return "bitmap/" + name + ".c";
}

// The length of a line as a C string sees it: up to its first NUL byte, if any. The text of a
// line ends there for the converter, as it does for a line read with fgets and measured with
// strlen.
std::size_t text_length(const std::string& line)
{
    const void* nul = std::memchr(line.data(), '\0', line.size());
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()) : line.size();
}

// Packs each row and collects its text in a large buffer, handed to the output stream in big
// writes. The text is exactly what "0x%02x," / "0x%04x," and the row end ",\n  " give. Only
// the part of the buffer written to is ever read, so it is not cleared first.
class row_writer {
public:
    // n_values: the values of one row, bytes or (words_p) words.
    row_writer(std::FILE* g, bool words_p, std::size_t n_values)
        : g_(g), words_p_(words_p), n_packed_(words_p ? 2 * n_values : n_values),
          row_max_((words_p ? 7 : 5) * n_values + 3), size_(std::max<std::size_t>(row_max_ + slack, 1 << 20)),
          buf_(new char[size_]), bytes_(n_packed_)
    {
    }

    // Packs the pixels of one row into n_packed_ bytes and writes them: pixel k ('*' at text[k])
    // is bit 7 - k % 8 of byte k / 8; every other character is a clear pixel. The text of the
    // row ends at its first NUL, if any, as text_length() has it. Characters beyond the packed
    // bytes would land only in bytes that are never written, so they are not looked at (nor is
    // a NUL there). Each pair of bytes is written as soon as it is packed; only the last few
    // bytes of a row go through bytes_.
    void put_row(const char* text, std::size_t len)
    {
        char* p = room(row_max_);
        const std::size_t n_chars = std::min(len, n_packed_ * 8);
        std::size_t k = 0;
#if defined(__SSE2__)
        // Sixteen characters, two bytes, at a time, as long as no NUL is among them: compare
        // with '*', gather one bit per character, and turn each half of the mask round so that
        // the leftmost pixel is the byte's high bit.
        const __m128i star = _mm_set1_epi8('*'), nul = _mm_setzero_si128();
        for (; k + 16 <= n_chars; k += 16) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, nul)) != 0)
                break;
            const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, star)));
            p = put_pair(p, reversed[m & 0xff], reversed[m >> 8]);
        }
#endif
        // The rest one by one, from the first byte not yet written: up to the end of the text,
        // and clear beyond it.
        const std::size_t first = k / 8;
        std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(first), bytes_.end(), 0);
        for (; k < n_chars && text[k] != '\0'; ++k)
            if (text[k] == '*')
                bytes_[k / 8] |= static_cast<unsigned char>(0x80u >> (k % 8));
        std::size_t i = first;
        for (; i + 2 <= n_packed_; i += 2)
            p = put_pair(p, bytes_[i], bytes_[i + 1]);
        if (i < n_packed_) // an odd number of bytes, in the byte form only
            p = put_byte(p, bytes_[i]);
        end_row(p);
    }

    // Hands everything collected so far to the stream; a failure shows in its error flag.
    void flush()
    {
        if (used_)
            std::fwrite(buf_.get(), 1, used_, g_);
        used_ = 0;
    }

private:
    static constexpr std::size_t slack = 8; // the padding of the last 8-byte copy of a row

    char* room(std::size_t n)
    {
        if (used_ + n + slack > size_)
            flush();
        return buf_.get() + used_;
    }

    // "0x%02x," for b at p; returns the end of the text.
    static char* put_byte(char* p, unsigned char b)
    {
        std::memcpy(p, hex.byte_text[b], 8);
        return p + 5;
    }

    // Two packed bytes, the left one first, at p: two values in the byte form, or the one word
    // swap makes of them, "0x%04x,", in the word form. Returns the end of the text.
    char* put_pair(char* p, unsigned char left, unsigned char right) const
    {
        if (!words_p_)
            return put_byte(put_byte(p, left), right);
        const unsigned char pair[2] = {left, right};
        const std::uint16_t w = swap(pair);
        std::memcpy(p, hex.byte_text[w >> 8], 8);
        std::memcpy(p + 4, hex.pair_text[w & 0xff], 4);
        return p + 7;
    }

    void end_row(char* p)
    {
        std::memcpy(p, "\n  ", 3);
        used_ = static_cast<std::size_t>(p + 3 - buf_.get());
    }

    std::FILE* g_;
    bool words_p_;
    std::size_t n_packed_;   // the bytes packed per row: those written, two per word
    std::size_t row_max_;    // the longest text of one row
    std::size_t size_;
    std::unique_ptr<char[]> buf_;
    std::vector<unsigned char> bytes_; // the last bytes of a row, packed one pixel at a time
    std::size_t used_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // 1. Options, only at the front, each a whole argument; repeats change nothing.
    int integer_p = 0, standard_p = 0;
    int arg = 1;
    for (; arg < argc; ++arg) {
        if (std::strcmp(argv[arg], "-i") == 0)
            integer_p = 1;
        else if (std::strcmp(argv[arg], "-s") == 0)
            standard_p = 1;
        else
            break;
    }

    // 2. Input and name: the first other argument is the input file, the next the name.
    std::string name = "bitmap";
    const char* input_name = "standard input"; // how a read error names standard input
    std::unique_ptr<dos::text_file> f;
    if (arg < argc) {
        f = dos::text_file::open(argv[arg]);
        if (!f) {
            std::fprintf(stderr, "can't open %s\n", argv[arg]);
            return 1;
        }
        input_name = argv[arg];
        name = arg + 1 < argc ? std::string(argv[arg + 1]) : dos::base_name(argv[arg]);
    } else {
        f = std::make_unique<dos::text_file>(stdin);
    }

    // 3. Header line. An input with no line at all is empty (a read failure before the first
    // line counts as that too).
    std::string buf;
    if (!f->gets(buf)) {
        std::fprintf(stderr, "empty input\n");
        return 1;
    }

    // 4. Output file, only now, so that input failures leave nothing behind.
    const std::string outfname = output_path(name);
    std::FILE* g = std::fopen(outfname.c_str(), "w");
    if (!g) {
        std::fprintf(stderr, "can't open %s for output\n", outfname.c_str());
        return 1;
    }

    // 5. Opening text. The hot spot is a pair of the target's 16-bit ints.
    std::fprintf(g, "/* bitmap */\n");
    int x = 0, y = 0;
    if (std::sscanf(buf.c_str(), "%d %d", &x, &y) == 2) {
        const std::int16_t hot_x = static_cast<std::int16_t>(x), hot_y = static_cast<std::int16_t>(y);
        std::fprintf(g, "#define %s_hot_x %d\n#define %s_hot_y %d\n", name.c_str(), hot_x, name.c_str(), hot_y);
    }
    const char* element = integer_p ? "" : " char";
    if (standard_p)
        std::fprintf(g, "#ifdef EXTERN_BITMAP_DECL\nextern unsigned%s %s_bits[];\n#else\n", element, name.c_str());
    std::fprintf(g, "%sunsigned%s %s_bits[] = {\n  ", standard_p ? "" : "static ", element, name.c_str());

    // 6. Width: the header line's length without its line feed. A header line without one (an
    // input of that line alone) counts whole; width and height are counted in full, beyond
    // the target's 16 bits.
    const std::size_t header_length = text_length(buf);
    const int width = static_cast<int>(header_length) - (header_length > 0 && buf[header_length - 1] == '\n');
    const std::size_t n_bytes_in_line = (static_cast<std::size_t>(width) + 7) / 8;
    int height = 0;

    // Values per row: the byte form writes every byte the width covers; with a width of 0 it
    // writes the row's first byte, as the word form writes its first word, and never reads
    // outside the row. The word form writes ceil(n_bytes_in_line / 2) words, at least one.
    // Only the bytes written are packed.
    const std::size_t n_values = integer_p ? std::max<std::size_t>(1, (n_bytes_in_line + 1) / 2)
                                           : std::max<std::size_t>(1, n_bytes_in_line);
    row_writer rows(g, integer_p != 0, n_values);

    // 7. Rows, up to the end of the input or a line beginning with NUL. A read error is not
    // the end of the drawing: it ends the run with a message and status 1.
    std::string_view row; // the line in the reader's buffer, not copied
    for (;;) {
        if (!f->next(row)) {
            if (f->error()) {
                rows.flush();
                std::fprintf(stderr, "can't read %s\n", input_name);
                return 1;
            }
            break;
        }
        if (row[0] == '\0')
            break; // the text of the line is empty
        rows.put_row(row.data(), row.size());
        ++height;
    }
    rows.flush();

    // 8. Closing text. A write that failed on the way (an early flush to a full disk) leaves
    // the stream's error flag set even when the close succeeds: either failure gives 255.
    std::fprintf(g, "};\n%s#define %s_width %d\n#define %s_height %d\n", standard_p ? "#endif\n" : "",
                 name.c_str(), width, name.c_str(), height);
    if (!dos::close_output(g))
        return 255;
    return 0;
}
