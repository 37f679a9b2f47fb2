#include "picturefile.h"

#include "bitmapsource.h"
#include "drawing.h"
#include "openfile.h"
#include "pbm.h"
#include "textfile.h"
#include "xbitmap.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace dos {

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A Windows BMP: "BM", then the file's size, 4 reserved bytes and the pixels' offset, then the
// size of its header, which is one of the few the format has; no drawing's text has those bytes.
bool windows_bmp_p(std::string_view head)
{
    if (head.size() < 18 || head.compare(0, 2, "BM") != 0)
        return false;
    const auto byte = [&head](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(head[i])); };
    const std::uint32_t size = byte(14) | byte(15) << 8 | byte(16) << 16 | byte(17) << 24;
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// The first line is "/* bitmap */", as pixsrc writes it (in text mode's reading: a carriage
// return before its line feed goes).
bool bitmap_source_p(std::string_view head)
{
    const std::string_view line = "/* bitmap */";
    if (head.compare(0, line.size(), line) != 0)
        return false;
    head.remove_prefix(line.size());
    while (!head.empty() && head[0] == '\r')
        head.remove_prefix(1);
    return head.empty() || head[0] == '\n';
}

// The text begins, after white space and comments, with "#define".
bool xbitmap_p(std::string_view head)
{
    std::size_t at = 0;
    for (;;) {
        while (at < head.size() && is_space(head[at]))
            ++at;
        if (head.compare(at, 2, "/*") != 0)
            break;
        const std::size_t close = head.find("*/", at + 2);
        if (close == std::string_view::npos)
            return false;
        at = close + 2;
    }
    return head.compare(at, 7, "#define") == 0 && at + 7 < head.size() && is_space(head[at + 7]);
}

// The whole of a stream's bytes, raw; false on a read error.
bool read_all(std::FILE* f, std::string& bytes)
{
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.append(chunk, n);
    return !std::ferror(f);
}

// The whole of a text-mode file as one string; false on a read error.
bool read_text(text_file& t, std::string& text)
{
    std::string_view piece;
    while (t.next_piece(piece))
        text.append(piece);
    return !t.error();
}

struct closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

picture_format sniff_picture(std::string_view head)
{
    if (head.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
        return picture_format::png;
    if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' && is_space(head[2]))
        return head[1] == '1' || head[1] == '4' ? picture_format::pbm : picture_format::other_netpbm;
    if (windows_bmp_p(head))
        return picture_format::windows_bmp;
    if (bitmap_source_p(head))
        return picture_format::bitmap_source;
    if (xbitmap_p(head))
        return picture_format::xbitmap;
    return picture_format::drawing;
}

bool read_picture_file(const char* path, bool light_set, png_reader png, picture& p, picture_format& format,
                       std::string& why)
{
    const std::string name = path;
    std::unique_ptr<std::FILE, closer> f(open_file(path, "r"));
    if (!f) {
        why = "can't open " + name;
        format = picture_format::drawing;
        return false;
    }
    // The start, for the sniff; then the file from its start again. A stream that cannot go
    // back (a pipe) is copied to a temporary file first.
    std::string head(sniff_size, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), f.get()));
    if (std::ferror(f.get())) {
        why = "can't read " + name;
        return false;
    }
    format = sniff_picture(head);
    if (std::fseek(f.get(), 0, SEEK_SET) != 0) {
        std::unique_ptr<std::FILE, closer> copy(std::tmpfile());
        std::string rest;
        if (!copy || !read_all(f.get(), rest) || std::fwrite(head.data(), 1, head.size(), copy.get()) != head.size() ||
            std::fwrite(rest.data(), 1, rest.size(), copy.get()) != rest.size() || std::fflush(copy.get()) != 0 ||
            std::fseek(copy.get(), 0, SEEK_SET) != 0) {
            why = "can't read " + name;
            return false;
        }
        f = std::move(copy);
    }

    picture q;
    std::string what; // what is wrong, for the message
    bool ok = false;
    switch (format) {
    case picture_format::windows_bmp:
        what = "a Windows BMP image, not a drawing (convert it to PNG or PBM)";
        break;
    case picture_format::other_netpbm:
        what = "a netpbm image other than PBM (P1, P4), which has more than two colours";
        break;
    case picture_format::png:
    case picture_format::pbm: {
        std::string bytes;
        if (!read_all(f.get(), bytes)) {
            why = "can't read " + name;
            return false;
        }
        if (format == picture_format::pbm)
            ok = read_pbm(bytes, q, what);
        else if (png)
            ok = png(bytes, q, light_set, what);
        else
            what = "a PNG image, which this program does not read";
        if (ok && light_set && format == picture_format::pbm)
            for (unsigned char& pixel : q.pixels)
                pixel = !pixel;
        break;
    }
    case picture_format::xbitmap:
    case picture_format::bitmap_source:
    case picture_format::drawing: {
        text_file t(f.get());
        if (format == picture_format::drawing) {
            ok = read_drawing(t, q, what);
            if (!ok && what == "read error") {
                why = "can't read " + name;
                return false;
            }
            break;
        }
        std::string text;
        if (!read_text(t, text)) {
            why = "can't read " + name;
            return false;
        }
        ok = format == picture_format::xbitmap ? read_xbitmap(text, q, what) : read_bitmap_source(text, q, what);
        break;
    }
    }
    if (!ok) {
        // A message of the C readers begins with the line it is about, as compilers give it.
        why = name + ":" + (!what.empty() && what[0] >= '0' && what[0] <= '9' ? "" : " ") + what;
        return false;
    }
    p = std::move(q);
    return true;
}

} // namespace dos
