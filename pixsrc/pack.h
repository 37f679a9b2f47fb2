// pixsrc's conversion: the rows of a drawing packed into bytes and written as the text of a C
// array, and the whole bitmap written from a drawing whose header line has been read (the rules
// of a drawing and its header line are dos/drawing.h's). pixsrc.cpp and the fuzz targets
// include it.
#pragma once

#include "bitmapsource.h"
#include "drawing.h"
#include "packing.h"
#include "pagebuffer.h"
#include "textfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace pixsrc {

// ---- Small routines ----------------------------------------------------------------------------

// The 16-bit word of two packed bytes, the first in the high half whatever the machine's order.
inline std::uint16_t swap(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// Packs each row and collects its text in a buffer of bounded size, handed to the output stream
// in big writes. The text is exactly what "0x%02x," / "0x%04x," and the row end ",\n  " give.
// A row that lies whole in the reader's buffer is packed from there (put_row); one that runs
// past it is packed piece by piece into bytes_, the packed row, made the first time it is
// needed (begin_packed, pack_piece, put_packed). A row's text goes in stretches of at most a block
// of pairs, each with its room checked once, so a row of any width passes through the same
// buffer (an ordinary row is a single stretch). Only the part of the buffer written to is ever
// read, so it is not cleared first.
class row_writer {
public:
    // n_values: the values of one row, bytes or (words_p) words; at: where the stream stands in
    // its file; text_size: about the bytes of text to come, or 0 where that is not known. The
    // buffer takes no more than that text (and a stretch of a row) needs. std::bad_alloc where
    // the host cannot hold it.
    row_writer(std::FILE* g, bool words_p, std::uint64_t n_values, std::uint64_t at, std::uint64_t text_size)
        : g_(g), words_p_(words_p), n_packed_(words_p ? 2 * n_values : n_values),
          capacity_(capacity_for(n_packed_, text_size)), buf_(dos::make_page_buffer(capacity_))
    {
        // The text starts where the stream stands in its page, so that each piece of it lies
        // in the buffer where it lies in its page of the file.
        start_ = used_ = static_cast<std::size_t>(at % dos::page_size);
    }

    // The characters of a row that its values take: 8 for each packed byte. The rest of a row
    // never shows.
    std::uint64_t chars_used() const { return 8 * n_packed_; }

    // Packs the pixels of one row and writes them: pixel k ('*' at text[k]) is bit 7 - k % 8 of
    // byte k / 8; every other character is a clear pixel. The text of the row ends at its first
    // NUL, if any. Characters beyond the packed bytes would land only in bytes that are never
    // written, so they are not looked at (nor is a NUL there). Each pair of bytes is written as
    // soon as it is packed.
    void put_row(const char* text, std::size_t len)
    {
        // The usual row: at least as long as its values take, their text a single stretch, no
        // NUL among them. Only a NUL leaves the row to the way below (what this wrote is not
        // yet counted as used, so that starts afresh).
        const std::uint64_t n_pairs = n_packed_ / 2;
        if (n_pairs <= block && len >= chars_used() &&
            (words_p_ ? put_usual_row<true>(text, len - 1) : put_usual_row<false>(text, len - 1)))
            return;

        const auto put = [this](char* out, unsigned char left, unsigned char right) { return put_pair<true>(out, left, right); };
        std::size_t n_chars = static_cast<std::size_t>(std::min<std::uint64_t>(len, chars_used()));
        std::uint64_t done = 0; // pairs written
        std::size_t k = 0;      // characters packed
        char* p;
        do {
            const std::uint64_t end = done + std::min(n_pairs - done, block);
            p = room(std::min(n_pairs - done, block) * pair_text_width + row_tail);
            // Sixteen characters, two bytes, at a time, as far as whole blocks of the text go.
            if (k < n_chars) {
                const std::uint64_t stretch = std::min<std::uint64_t>(n_chars - k, 16 * (end - done));
                const std::size_t packed = pack_blocks(text + k, static_cast<std::size_t>(stretch), p, put);
                k += packed;
                done += packed / 16;
            }
            // The rest of the text one character at a time, then clear pairs beyond it.
            for (; done < end && k < n_chars; ++done, k += 16) {
                const unsigned char left = pack_byte(text, k, n_chars); // may find the end first
                const unsigned char right = pack_byte(text, k + 8, n_chars);
                p = put_pair(p, left, right);
            }
            for (; done < end; ++done)
                p = put_pair(p, 0, 0);
            used_ = static_cast<std::size_t>(p - buf_.get());
        } while (done < n_pairs);
        if (n_packed_ % 2 != 0) // an odd number of bytes, in the byte form only
            p = put_byte(p, k < n_chars ? pack_byte(text, k, n_chars) : 0);
        std::memcpy(p, row_end, row_end_width);
        used_ = static_cast<std::size_t>(p + row_end_width - buf_.get());
    }

    // Packs and writes the rows at the start of text (what the reader holds in its buffer) that are
    // lines of width characters and a line feed, of put_row's usual kind, each the same as
    // put_row writes it, without a search for each line's end: the packing tests the line's
    // characters for a line feed and other control characters as it goes. Stops at the first
    // row of any other kind, or one that does not lie whole in text, for the reader to take
    // piece by piece. Returns the bytes of the rows written; rows counts them.
    std::size_t put_lines(std::string_view text, std::uint64_t width, unsigned long long& rows)
    {
        if (n_packed_ / 2 > block || chars_used() > width + 1 || width >= text.size())
            return 0;
        return words_p_ ? put_lines_as<true>(text, static_cast<std::size_t>(width), rows)
                        : put_lines_as<false>(text, static_cast<std::size_t>(width), rows);
    }

    // Starts a row that comes in pieces: all its pixels clear. Makes the packed row the first
    // time; std::bad_alloc when the host cannot hold it.
    void begin_packed()
    {
        if (n_packed_ > SIZE_MAX)
            throw std::bad_alloc();
        if (bytes_.empty())
            bytes_.resize(static_cast<std::size_t>(n_packed_));
        else
            std::fill(bytes_.begin(), bytes_.end(), 0);
        column_ = 0;
    }

    // Packs the next piece of the row, from the column the pieces before it reached. Only the
    // characters the packed bytes take count, up to the row's first NUL.
    void pack_piece(std::string_view piece)
    {
        if (column_ >= chars_used())
            return;
        const char* const text = piece.data();
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), chars_used() - column_));
        const void* nul = std::memchr(text, '\0', n);
        if (nul)
            n = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
        for (const char* s = text; (s = static_cast<const char*>(std::memchr(s, '*', n - std::size_t(s - text)))); ++s) {
            const std::uint64_t k = column_ + std::uint64_t(s - text);
            bytes_[static_cast<std::size_t>(k / 8)] |= static_cast<unsigned char>(0x80u >> (k % 8));
        }
        column_ = nul ? chars_used() : column_ + n; // the text ends at a NUL
    }

    // Writes the row packed from its pieces.
    void put_packed()
    {
        const std::uint64_t n_pairs = n_packed_ / 2;
        std::uint64_t done = 0;
        char* p;
        do {
            const std::uint64_t end = done + std::min(n_pairs - done, block);
            p = room(std::min(n_pairs - done, block) * pair_text_width + row_tail);
            for (; done < end; ++done)
                p = put_pair(p, bytes_[2 * done], bytes_[2 * done + 1]);
            used_ = static_cast<std::size_t>(p - buf_.get());
        } while (done < n_pairs);
        if (n_packed_ % 2 != 0)
            p = put_byte(p, bytes_[n_packed_ - 1]);
        std::memcpy(p, row_end, row_end_width);
        used_ = static_cast<std::size_t>(p + row_end_width - buf_.get());
    }

    // Hands everything collected so far to the stream; a failure shows in its error flag.
    void flush()
    {
        if (used_ > start_)
            std::fwrite(buf_.get() + start_, 1, used_ - start_, g_);
        start_ = used_ = used_ % dos::page_size;
    }

private:
    // A large buffer begins on a page (pagebuffer.h), and the host's copy of a write into the
    // file runs at its full speed only where the text lies at the same place in its page of
    // memory as in its page of the file; on some processors a few bytes apart it takes several
    // times as long.
    static constexpr std::size_t most = 1024 * 1024; // the buffer's bytes at the most
    static constexpr std::uint64_t block = 4096; // pairs of one stretch: 40 kB of text at most
    // What a row takes besides its pairs: an odd byte's value and the row's end.
    static constexpr std::size_t row_tail = byte_text_width + row_end_width;
    static constexpr std::size_t slack = text_copy; // the padding of the last copy of a text

    // The buffer for rows of n_packed bytes and about text_size bytes of text in all: room for
    // the text and the part of a page before it, and at least for the longest stretch of a row
    // after a flush, which leaves up to a page less a byte in the buffer.
    static std::size_t capacity_for(std::uint64_t n_packed, std::uint64_t text_size)
    {
        const std::size_t stretch = static_cast<std::size_t>(std::min(n_packed / 2, block)) * pair_text_width + row_tail;
        const std::size_t least = dos::whole_pages(dos::page_size + stretch + slack);
        if (text_size == 0 || text_size >= most)
            return std::max(most, least);
        return std::max(least, dos::whole_pages(dos::page_size + static_cast<std::size_t>(text_size) + slack));
    }

    char* room(std::uint64_t n)
    {
        if (used_ + n + slack > capacity_)
            flush();
        return buf_.get() + used_;
    }

    // The byte of the 8 characters from text[k], as far as the text goes (up to n_chars, which
    // a NUL among them cuts short).
    static unsigned char pack_byte(const char* text, std::size_t k, std::size_t& n_chars)
    {
        unsigned b = 0;
        for (std::size_t j = k; j < k + 8 && j < n_chars; ++j) {
            if (text[j] == '\0')
                n_chars = j;
            else if (text[j] == '*')
                b |= 0x80u >> (j - k);
        }
        return static_cast<unsigned char>(b);
    }

    // The rows of put_lines, as many at a time as the buffer has room for, the text's end kept
    // in a register meanwhile.
    template <bool Words>
    std::size_t put_lines_as(std::string_view text, std::size_t width, unsigned long long& rows)
    {
        const std::size_t pair_chars = usual_pair_chars(), row_room = usual_room();
        const bool odd = n_packed_ % 2 != 0;
        const char* const lines = text.data();
        std::size_t at = 0;
        for (bool more = true; more;) {
            char* p = room(row_room);
            const char* const last = buf_.get() + capacity_ - slack - row_room; // where the last row fits
            for (; p <= last; at += width + 1) {
                char* next = nullptr;
                if (text.size() - at <= width || lines[at + width] != '\n' || lines[at] == '\0' ||
                    !(next = pack_usual_row<Words>(p, lines + at, width, pair_chars, odd))) {
                    more = false; // the end of the drawing, or not a line of width characters
                    break;
                }
                p = next;
                ++rows;
            }
            used_ = static_cast<std::size_t>(p - buf_.get());
        }
        return at;
    }

    // The row of put_row's usual case, in the byte or (Words) the word form, its line n_text
    // characters and a line feed, which its values do not run past; false when the characters
    // its values take hold one of the bytes that end the usual case (holds_row_end).
    template <bool Words>
    bool put_usual_row(const char* text, std::size_t n_text)
    {
        char* const end = pack_usual_row<Words>(room(usual_room()), text, n_text, usual_pair_chars(), n_packed_ % 2 != 0);
        if (!end)
            return false;
        used_ = static_cast<std::size_t>(end - buf_.get());
        return true;
    }

    // The room the text of a usual row asks for, and the characters its pairs take (its values
    // are those at most: put_lines and put_row take only such rows).
    std::size_t usual_room() const { return static_cast<std::size_t>(n_packed_ / 2 * pair_text_width + row_tail); }
    std::size_t usual_pair_chars() const { return static_cast<std::size_t>(16 * (n_packed_ / 2)); }

    // The text of such a row at p, its values pair_chars characters in pairs and (odd) a byte
    // more: the end of the text, or null for a row not of that case.
    template <bool Words>
    static char* pack_usual_row(char* p, const char* text, std::size_t n_text, std::size_t pair_chars, bool odd)
    {
        if (!pack_whole_blocks(text, pair_chars, n_text, p, put_pair_as<Words, true>))
            return nullptr;
        if (odd) { // an odd number of bytes, in the byte form only
            std::size_t n_chars = pair_chars + 8;
            for (std::size_t j = pair_chars; j < std::min(n_text, n_chars); ++j)
                if (text[j] == '\n' || text[j] == '\r' || text[j] == 0x1a)
                    return nullptr;
            p = put_byte(p, pack_byte(text, pair_chars, n_chars));
        }
        std::memcpy(p, row_end, row_end_width);
        return p + row_end_width;
    }

    // "0x%02x," for b at p; returns the end of the text.
    static char* put_byte(char* p, unsigned char b)
    {
        std::memcpy(p, hex.byte_text[b], text_copy);
        return p + byte_text_width;
    }

    // Two packed bytes, the left one first, at p: two values in the byte form, or the one word
    // swap makes of them, "0x%04x,", in the word form; given by their codes (code_hex) where
    // Codes. Returns the end of the text.
    template <bool Codes = false>
    char* put_pair(char* p, unsigned char left, unsigned char right) const
    {
        return words_p_ ? put_pair_as<true, Codes>(p, left, right) : put_pair_as<false, Codes>(p, left, right);
    }

    // The same in the form Words.
    template <bool Words, bool Codes = false>
    static char* put_pair_as(char* p, unsigned char left, unsigned char right)
    {
        const hex_tables& t = Codes ? code_hex : hex;
        if constexpr (!Words) {
            std::memcpy(p, t.byte_text[left], text_copy);
            std::memcpy(p + byte_text_width, t.byte_text[right], text_copy);
            return p + 2 * byte_text_width;
        } else if constexpr (!Codes) {
            const unsigned char pair[2] = {left, right};
            const std::uint16_t w = swap(pair);
            std::memcpy(p, hex.byte_text[w >> 8], text_copy);
            std::memcpy(p + word_text_width - low_text_width, hex.pair_text[w & 0xff], sizeof hex.pair_text[0]);
            return p + word_text_width;
        } else { // the same word from the codes: the left byte's text is its high half
            std::memcpy(p, t.byte_text[left], text_copy);
            std::memcpy(p + word_text_width - low_text_width, t.pair_text[right], sizeof t.pair_text[0]);
            return p + word_text_width;
        }
    }

    std::FILE* g_;
    bool words_p_;
    std::uint64_t n_packed_; // the bytes packed per row: those written, two per word
    std::size_t capacity_;   // the bytes of the buffer
    dos::page_buffer buf_;
    std::size_t start_ = 0; // where the text not yet handed on begins
    std::size_t used_ = 0;  // where it ends
    std::vector<unsigned char> bytes_; // the packed row of one that comes in pieces
    std::uint64_t column_ = 0;         // the characters of that row packed so far
};

// About the length of the text of a drawing of n_bytes in all, of the header h, with as many
// rows as its width gives them after the header: what to preallocate for it.
inline std::uint64_t text_estimate(const dos::drawing_header& h, bool words_p, std::uint64_t n_bytes)
{
    const std::uint64_t line = h.width + 1;
    if (line == 0 || n_bytes <= line)
        return 0;
    const std::uint64_t row_text = dos::source_values_per_row(h.width, words_p) * value_text_width(words_p) + row_end_width;
    return (n_bytes - line) / line * row_text + 256;
}

// How a conversion ended.
enum class outcome {
    written,      // the whole text went to the stream (which may still have failed to take it)
    read_error,   // the input could not be read to its end
    row_too_wide, // a row ran past the reader's buffer and the host cannot hold its packed bytes
};

// Writes the bitmap/<name>.c text of the drawing whose header line h has been read from f to g, a
// stream at the start of its file: the opening lines, a row of values for each line up to the end
// of the input or a line beginning with NUL, and the closing lines. A read error is not the end
// of the drawing: it stops the conversion, as a row too wide for the host does, and the text so
// far is then of no use.
inline outcome write_bitmap(dos::text_file& f, const dos::drawing_header& h, const std::string& name, bool words_p, bool shared_p,
                            std::FILE* g)
{
    // The opening text, counted: where the rows begin in the file. The hot spot is a pair of
    // the target's 16-bit ints.
    std::uint64_t at = 0;
    const auto count = [&at](int n) { at += n > 0 ? static_cast<unsigned>(n) : 0; };
    count(std::fprintf(g, "/* bitmap */\n"));
    if (h.hot_p)
        count(std::fprintf(g, "#define %s_hot_x %d\n#define %s_hot_y %d\n", name.c_str(), h.hot_x, name.c_str(), h.hot_y));
    const char* element = words_p ? "" : " char";
    if (shared_p)
        count(std::fprintf(g, "#ifdef EXTERN_BITMAP_DECL\nextern unsigned%s %s_bits[];\n#else\n", element, name.c_str()));
    count(std::fprintf(g, "%sunsigned%s %s_bits[] = {\n  ", shared_p ? "" : "static ", element, name.c_str()));

    // The width is the header line's length without its line feed (a header line without one,
    // an input of that line alone, counts whole). Width and height are counted in 64 bits on
    // every host, beyond the target's 16.
    const unsigned long long width = h.width;
    unsigned long long height = 0;

    // Only the bytes written are packed, and only the characters they take are kept of a row.
    // The writer's buffer is sized to the text of a drawing in a file.
    const std::uint64_t n_bytes = f.size_hint();
    row_writer rows(g, words_p, dos::source_values_per_row(width, words_p), at,
                    n_bytes == 0 ? 0 : std::max<std::uint64_t>(text_estimate(h, words_p, n_bytes), 256));

    // The rows, up to the end of the input or a line beginning with NUL: as many as lie whole in
    // the reader's buffer straight from there, then the next line (or the start of one) as the
    // reader gives it, and so on.
    std::string_view piece; // a line, or the start of one, in the reader's buffer: not copied
    for (;;) {
        f.consume(rows.put_lines(f.buffered(), width, height));
        if (!f.next_piece(piece))
            break;
        if (dos::ends_drawing(piece))
            break; // the text of the line is empty
        if (piece.back() == '\n') {
            rows.put_row(piece.data(), piece.size()); // the whole line
        } else {
            try {
                rows.begin_packed();
            } catch (const std::bad_alloc&) {
                return outcome::row_too_wide;
            }
            do
                rows.pack_piece(piece);
            while (piece.back() != '\n' && f.next_piece(piece));
            rows.put_packed();
        }
        ++height;
    }
    if (f.error())
        return outcome::read_error;
    rows.flush();

    // The closing text.
    std::fprintf(g, "};\n%s#define %s_width %llu\n#define %s_height %llu\n", shared_p ? "#endif\n" : "",
                 name.c_str(), width, name.c_str(), height);
    return outcome::written;
}

} // namespace pixsrc
