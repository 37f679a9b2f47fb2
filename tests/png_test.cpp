// PNG images and the image writers: files made by another writer of the field (netpbm's
// pnmtopng, at test time, from text images written here) in each colour type and depth read as
// the pixels they show, the writers' images read back, and damaged files refused. A Windows
// build reads the files the Linux build beside it made, through its own codec, and must see the
// same pixels.
#include "harness.h"
#include "imagefile.h"
#include "png_fixtures.h"
#include "pngimage.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using kit::png_fixture;
using kit::png_fixtures;

// The pixels of a picture as rows of '*' and '.'.
std::string rows_of(const dos::picture& p)
{
    // Each row ends in a newline, the last one too, so the result compares directly with a
    // fixture's pixels text; a picture of height 0 gives an empty string.
    std::string s;
    for (std::uint64_t y = 0; y < p.height; ++y) {
        for (std::uint64_t x = 0; x < p.width; ++x)
            s += p.at(x, y) ? '*' : '.';
        s += '\n';
    }
    return s;
}

// The inverse of rows_of: pixels are appended row after row, so their order is y * width + x. The
// width is overwritten by each line and ends as the last one's, so all rows must be equally long.
// Any character but '*' counts as clear.
dos::picture picture_of(const std::string& rows)
{
    dos::picture p;
    for (const std::string& line : kit::lines(rows)) {
        p.width = line.size();
        ++p.height;
        for (char c : line)
            p.pixels.push_back(c == '*');
    }
    return p;
}

TEST(Png, EveryColourTypeAndDepthGivesThePixelsItShows)
{
    for (const png_fixture& f : png_fixtures) {
        SCOPED_TRACE(f.name);
        std::string skip;
        const std::string png = kit::png_of_fixture(f, skip);
        // The skip ends the whole test at the first fixture without a PNG. When pnmtopng itself
        // fails, skip stays empty and the empty string stops at the size check below.
        if (!skip.empty())
            GTEST_SKIP() << skip;
        // The signature (8 bytes) and the whole IHDR chunk (4 length, 4 type, 13 data, 4 check)
        // make 33 bytes, so the fixed offsets read below are in range. IHDR's data starts at 16:
        // width, height, then depth at 24, colour type at 25 and interlace at 28.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png[25], f.colour_type) << "pnmtopng made another colour type";
        EXPECT_EQ(png[24], f.depth) << "pnmtopng made another depth";
        EXPECT_EQ(std::string(f.options).find("-interlace") != std::string::npos, png[28] == 1);
        dos::picture p;
        std::string why;
        ASSERT_TRUE(dos::read_png(png, p, false, why)) << why;
        EXPECT_EQ(rows_of(p), f.pixels);
        EXPECT_FALSE(p.hot_p);
        // Light pixels as the set ones: the opaque pixels turned, the transparent ones still clear.
        dos::picture light;
        ASSERT_TRUE(dos::read_png(png, light, true, why)) << why;
        ASSERT_EQ(light.pixels.size(), p.pixels.size());
        // In a fixture with transparency a clear pixel may be light or transparent, and only the
        // light one turns, so the loop checks clear pixels in opaque fixtures only. A set pixel
        // must turn in every fixture.
        const bool opaque = !f.alpha && std::string(f.options).find("-transparent") == std::string::npos;
        for (std::size_t i = 0; i < p.pixels.size(); ++i) {
            if (p.pixels[i] || opaque) {
                EXPECT_NE(light.pixels[i], p.pixels[i]) << "pixel " << i;
            }
        }
    }
}

TEST(Png, TheRuleCountsAlphaFromHalfAndLuminanceBelowHalf)
{
    // Samples and alpha are out of max. Too little alpha leaves a pixel clear in both readings, as
    // 127 of 255 does; otherwise exactly one of the two sets it.
    struct rule_case {
        unsigned r, g, b, a, max;
        bool dark_set, light_set;
    } cases[] = {
        {0, 0, 0, 255, 255, true, false},       {255, 255, 255, 255, 255, false, true},
        {127, 127, 127, 255, 255, true, false}, {128, 128, 128, 255, 255, false, true},
        {0, 0, 0, 128, 255, true, false},       {0, 0, 0, 127, 255, false, false},
        {255, 255, 255, 127, 255, false, false}, {127, 128, 128, 255, 255, true, false},
        {0, 0, 0, 32768, 65535, true, false},   {0, 0, 0, 32767, 65535, false, false},
        {32767, 32767, 32767, 65535, 65535, true, false}, {32768, 32768, 32768, 65535, 65535, false, true},
    };
    for (const rule_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b << " alpha " << c.a << " of " << c.max);
        EXPECT_EQ(dos::png_pixel_set(c.r, c.g, c.b, c.a, c.max, false), c.dark_set);
        EXPECT_EQ(dos::png_pixel_set(c.r, c.g, c.b, c.a, c.max, true), c.light_set);
    }
}

// Widths of 1, 7, 8, 9 and 17 pixels end rows before, at and just past a byte's edge, where
// packing at one bit a pixel could go wrong.
const char* const drawing_rows[] = {
    "*\n",
    "*.*.*.*\n.*.*.*.\n",
    "********\n........\n*......*\n",
    "*.......*\n.*******.\n",
    "*..............**\n.***************.\n*................\n",
};

TEST(Png, AWrittenPngReadsBackAsItsPixelsAtEveryZoom)
{
    for (const char* rows : drawing_rows)
        for (unsigned zoom : {1u, 2u, 3u, 9u}) {
            SCOPED_TRACE(testing::Message() << rows << "zoom " << zoom);
            const dos::picture p = picture_of(rows);
            std::string png, why;
            ASSERT_TRUE(dos::png_of(p, zoom, png, why)) << why;
            EXPECT_EQ(png[24], 1);
            EXPECT_EQ(png[25], 0);
            dos::picture back;
            ASSERT_TRUE(dos::read_png(png, back, false, why)) << why;
            ASSERT_EQ(back.width, p.width * zoom);
            ASSERT_EQ(back.height, p.height * zoom);
            // Whole-number division maps each zoomed pixel to its source: at zoom 3, columns 3 to
            // 5 all come from column 1.
            for (std::uint64_t y = 0; y < back.height; ++y)
                for (std::uint64_t x = 0; x < back.width; ++x)
                    ASSERT_EQ(back.at(x, y), p.at(x / zoom, y / zoom)) << x << "," << y;
        }
}

TEST(Png, AnEmptyPictureHasNoPng)
{
    std::string png, why;
    EXPECT_FALSE(dos::png_of(dos::picture{}, 1, png, why));
    EXPECT_EQ(why, "an image without pixels cannot be a PNG");
}

TEST(Pbm, TheRawFormHasItsHeaderAndRowsOfBitsSetWhereThePixelIs)
{
    std::string pbm, why;
    ASSERT_TRUE(dos::pbm_of(picture_of("*.......*\n.*******.\n"), 1, pbm, why));
    // Nine pixels take two bytes a row, the unused low bits zero: "*.......*" is 80 80 and
    // ".*******." is 7f 00. The explicit length, 7 of header and 4 of data, keeps the final NUL.
    EXPECT_EQ(pbm, std::string("P4\n9 2\n\x80\x80\x7f\x00", 11));
    ASSERT_TRUE(dos::pbm_of(picture_of("*.\n"), 3, pbm, why));
    // Zoom 3 makes "*." the bits 111000, padded to e0, and repeats the row three times.
    EXPECT_EQ(pbm, std::string("P4\n6 3\n\xe0\xe0\xe0", 10));
    // Unlike a PNG, a picture without pixels is accepted here and gives the header alone.
    ASSERT_TRUE(dos::pbm_of(dos::picture{}, 2, pbm, why));
    EXPECT_EQ(pbm, "P4\n0 0\n");
}

TEST(Png, DamagedFilesAreRefusedWithWhatIsWrong)
{
    std::string png, why;
    ASSERT_TRUE(dos::png_of(picture_of("*.*\n.*.\n"), 4, png, why));
    dos::picture p;
    EXPECT_FALSE(dos::read_png(png.substr(0, png.size() / 2), p, false, why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(p.pixels.size(), 0u);
    EXPECT_FALSE(dos::read_png(png.substr(0, 8), p, false, why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(dos::read_png("P1\n1 1\n1\n", p, false, why));
    EXPECT_EQ(why, "not a PNG image");
    // A changed byte of the image data: its chunk's check fails.
    std::string bad = png;
    // IEND takes the last 12 bytes and the preceding chunk's check the 4 before them, so this byte
    // lies just ahead of that check. The xor with a nonzero value is sure to change it.
    bad[bad.size() - 20] ^= 0x55;
    EXPECT_FALSE(dos::read_png(bad, p, false, why));
    EXPECT_FALSE(why.empty());
}

} // namespace
