/*
 * Builds a picture from a drawing's lines, which a text_file may hand over in several pieces. Both
 * line readers loop until a piece ends in a line feed or the input stops, carrying their counts
 * across pieces. The header must be read first: that moves f on to the rows, and its width limits
 * how much of a row is kept.
 */
#include "drawing.h"

#include "decimal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace dos {

bool read_drawing_header(text_file& f, drawing_header& h)
{
    decimal_scan x, y;
    int scanning = 0; // 0: x, 1: y, 2: done
    std::uint64_t length = 0, line_length = 0;
    bool got = false, nul_p = false, line_feed_p = false, star_p = false;
    std::string_view piece;
    while (f.next_piece(piece)) {
        got = true;
        line_feed_p = piece.back() == '\n';
        line_length += piece.size();
        if (!nul_p) {
            std::string_view text = piece;
            if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
                text = piece.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data()));
                nul_p = true;
            }
            length += text.size();
            star_p = star_p || text.find('*') != std::string_view::npos;
            // A character that x refuses is not skipped but offered to y: in "12 5" the space ends
            // x and goes to y next. A refusal also raises scanning, so the loop cannot stall.
            for (std::size_t i = 0; scanning < 2 && i < text.size();) {
                if ((scanning == 0 ? x : y).take(text[i])) {
                    ++i;
                    continue;
                }
                // The number ended before this character: the second one starts at it, or
                // there is no hot spot to read.
                scanning = scanning == 0 && x.read() ? 1 : 2;
            }
        }
        if (line_feed_p)
            break;
    }
    if (!got)
        return false;
    // The text ends with the line feed unless a NUL came first.
    h.width = length - (line_feed_p && !nul_p);
    // For "ab", a NUL, "c" and a line feed, width is 2 and line_length 4.
    h.line_length = line_length - line_feed_p;
    h.star_p = star_p;
    h.hot_p = x.read() && y.read();
    h.hot_x = x.value();
    h.hot_y = y.value();
    return true;
}

bool read_drawing_row(text_file& f, drawing_row& row, std::uint64_t keep)
{
    std::string_view piece;
    // Tested on the first piece only: a NUL opening a later piece merely cuts the row's text.
    if (!f.next_piece(piece) || ends_drawing(piece))
        return false;
    row.text.clear();
    row.length = row.line_length = 0;
    bool nul_p = false, line_feed_p;
    do {
        line_feed_p = piece.back() == '\n';
        if (line_feed_p)
            piece.remove_suffix(1);
        row.line_length += piece.size();
        // This continue goes to the loop's condition, so the rest of the line is still read and
        // counted.
        if (nul_p)
            continue;
        if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
            piece = piece.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data()));
            nul_p = true;
        }
        row.length += piece.size();
        // With keep 4 and two pieces of 3, text takes 3 characters, then 1, while length reaches
        // 6.
        if (row.text.size() < keep)
            row.text.append(piece.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), keep - row.text.size()))));
    } while (!line_feed_p && f.next_piece(piece));
    return true;
}

bool read_drawing(text_file& f, picture& p, std::string& why)
{
    drawing_header h;
    if (!read_drawing_header(f, h)) {
        why = f.error() ? "read error" : "empty input";
        return false;
    }
    picture q; // p only once it is whole
    q.width = h.width;
    q.hot_p = h.hot_p;
    q.hot_x = h.hot_x;
    q.hot_y = h.hot_y;
    drawing_row row;
    try {
        if (h.width > SIZE_MAX)
            throw std::bad_alloc();
        const std::size_t width = static_cast<std::size_t>(h.width);
        while (read_drawing_row(f, row, width)) {
            if (width > 0 && q.pixels.size() > SIZE_MAX - width)
                throw std::bad_alloc();
            q.pixels.resize(q.pixels.size() + width, 0);
            // Taken after the resize, which may move the pixels. The text is at most width long,
            // so out[k] stays within the new row.
            unsigned char* out = q.pixels.data() + q.pixels.size() - width;
            for (std::size_t k = 0; k < row.text.size(); ++k)
                out[k] = set_pixel(row.text[k]);
            ++q.height;
        }
    } catch (const std::bad_alloc&) {
        why = "too big to hold";
        return false;
    }
    // The row loop ends alike at the drawing's end and at a failure; only this tells them apart.
    if (f.error()) {
        why = "read error";
        return false;
    }
    p = std::move(q);
    return true;
}

} // namespace dos
