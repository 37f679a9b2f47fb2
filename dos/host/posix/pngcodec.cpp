// PNG through libpng. Its errors long-jump back to the function that set the jump: no object
// with a destructor lives in that function's frame from the jump on, and the rows are handed to
// the sink only between libpng's calls.
#include "pngcodec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace dos::host {

namespace {

// The bytes a decoder reads, and what went wrong: libpng's message, or that the data ran out.
struct reading {
    const unsigned char* data;
    std::size_t size, at = 0;
    char why[200] = "";
};

void read_bytes(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<reading*>(png_get_io_ptr(png));
    if (n > r->size - r->at) {
        std::strcpy(r->why, "cut short");
        png_longjmp(png, 1);
    }
    std::memcpy(out, r->data + r->at, n);
    r->at += n;
}

template <typename State>
void fail(png_structp png, png_const_charp message)
{
    auto* s = static_cast<State*>(png_get_error_ptr(png));
    if (!s->why[0]) {
        std::strncpy(s->why, message, sizeof s->why - 1);
        s->why[sizeof s->why - 1] = '\0';
    }
    png_longjmp(png, 1);
}

void ignore(png_structp, png_const_charp) {}

// The transformations that give every image as red, green, blue and alpha of 8 or 16 bits, the
// file's own samples: the palette expanded with its tRNS, grey below 8 bits scaled to 8, tRNS
// as alpha, grey copied to the three colours, full alpha added where there is none, 16-bit
// samples as they are stored, high byte first. Returns the largest sample.
unsigned set_rgba(png_structp png, png_infop info)
{
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    png_set_expand(png);
    if (!(type & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    const unsigned max = depth == 16 ? 65535 : 255;
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, max, PNG_FILLER_AFTER);
    return max;
}

// The part of decoding that libpng may jump out of: on a jump it returns false, the rows
// handed so far stand, and r.why says why.
bool decode(png_structp png, png_infop info, reading& r, png_sink& sink, std::vector<std::uint16_t>& wide,
            std::vector<unsigned char>& image, std::string& why)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &r, read_bytes);
    // Any size PNG allows; what the picture cannot hold the sink says.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);
    const unsigned max = set_rgba(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    if (row_bytes != std::size_t{width} * (max == 255 ? 4 : 8)) {
        std::strcpy(r.why, "a colour type the decoder cannot give as red, green, blue and alpha");
        return false;
    }
    if (!sink.start(width, height, max, why)) {
        std::strcpy(r.why, "-");
        return false;
    }
    // Interlaced rows come in passes over the whole image; others one at a time.
    const std::size_t held = passes > 1 ? std::size_t{height} : 1;
    if (held > SIZE_MAX / row_bytes) {
        std::strcpy(r.why, "too big to decode");
        return false;
    }
    image.resize(held * row_bytes);
    wide.resize(std::size_t{width} * 4);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            unsigned char* row = image.data() + (passes > 1 ? y * row_bytes : 0);
            png_read_row(png, row, nullptr);
            if (pass + 1 < passes)
                continue;
            if (max == 255)
                for (std::size_t i = 0; i < wide.size(); ++i)
                    wide[i] = row[i];
            else
                for (std::size_t i = 0; i < wide.size(); ++i)
                    wide[i] = static_cast<std::uint16_t>(row[2 * i] << 8 | row[2 * i + 1]);
            sink.row(y, wide.data());
        }
    png_read_end(png, nullptr);
    return true;
}

// The bytes an encoder writes.
struct writing {
    std::string* out;
    char why[200] = "";
};

void write_bytes(png_structp png, png_bytep data, png_size_t n)
{
    auto* w = static_cast<writing*>(png_get_io_ptr(png));
    bool held = true;
    try { // no exception may pass through libpng
        w->out->append(reinterpret_cast<const char*>(data), n);
    } catch (const std::bad_alloc&) {
        held = false;
    }
    if (!held) {
        std::strcpy(w->why, "out of memory");
        png_longjmp(png, 1);
    }
}

void flush_nothing(png_structp) {}

bool encode(png_structp png, png_infop info, writing& w, std::uint32_t width, std::uint32_t height,
            const unsigned char* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &w, write_bytes, flush_nothing);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t row_bytes = (std::size_t{width} + 7) / 8;
    for (std::uint32_t y = 0; y < height; ++y)
        png_write_row(png, rows + y * row_bytes);
    png_write_end(png, info);
    return true;
}

} // namespace

bool png_decode(std::string_view bytes, png_sink& sink, std::string& why)
{
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
        why = "not a PNG image";
        return false;
    }
    reading r{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, fail<reading>, ignore);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        why = "out of memory";
        return false;
    }
    std::vector<std::uint16_t> wide;
    std::vector<unsigned char> image;
    std::string sink_why;
    bool ok = false;
    try { // the rows' room, which the image's size may make more than the host has
        ok = decode(png, info, r, sink, wide, image, sink_why);
    } catch (const std::bad_alloc&) {
        std::strcpy(r.why, "too big to hold");
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        why = std::strcmp(r.why, "-") == 0 ? sink_why : r.why;
    return ok;
}

bool png_encode_grey1(std::uint32_t width, std::uint32_t height, const std::vector<unsigned char>& rows,
                      std::string& out, std::string& why)
{
    writing w{&out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, fail<writing>, ignore);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        why = "out of memory";
        return false;
    }
    out.clear();
    const bool ok = encode(png, info, w, width, height, rows.data());
    png_destroy_write_struct(&png, &info);
    if (!ok)
        why = w.why;
    return ok;
}

} // namespace dos::host
