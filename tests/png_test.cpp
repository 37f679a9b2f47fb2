// PNG images and the image writers: files made by another writer of the field (netpbm's
// pnmtopng, at test time, from text images written here) in each colour type and depth read as
// the pixels they show, the writers' images read back, and damaged files refused. A Windows
// build reads the files the Linux build beside it made, through its own codec, and must see the
// same pixels.
#include "harness.h"
#include "imagefile.h"
#include "pngimage.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The pixels of a picture as rows of '*' and '.'.
std::string rows_of(const dos::picture& p)
{
    std::string s;
    for (std::uint64_t y = 0; y < p.height; ++y) {
        for (std::uint64_t x = 0; x < p.width; ++x)
            s += p.at(x, y) ? '*' : '.';
        s += '\n';
    }
    return s;
}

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

struct fixture {
    const char* name;
    const char* image;   // a PNM text image
    const char* alpha;   // a PGM of its alpha, or nothing
    const char* options; // pnmtopng's, beyond -alpha
    int colour_type, depth; // what the PNG must be, so that the case covers what it says
    const char* pixels;  // what it shows
};

// Samples on both sides of half: a pixel is set where its alpha is at least half and its
// luminance, (299 R + 587 G + 114 B) / 1000 of the stored samples in whole numbers, is below
// half. 127 128 128 has the luminance 127.7, which the whole numbers make 127: set.
const fixture fixtures[] = {
    {"grey1", "P1\n4 2\n1 0 1 0\n0 1 1 0\n", nullptr, "", 0, 1, "*.*.\n.**.\n"},
    {"grey2", "P2\n4 1\n3\n0 1 2 3\n", nullptr, "-force", 0, 2, "**..\n"},
    {"grey4", "P2\n4 1\n15\n0 7 8 15\n", nullptr, "-force", 0, 4, "**..\n"},
    {"grey8", "P2\n5 1\n255\n0 127 128 200 255\n", nullptr, "-force", 0, 8, "**...\n"},
    {"grey16", "P2\n4 1\n65535\n0 32767 32768 65535\n", nullptr, "-force", 0, 16, "**..\n"},
    {"grey8-interlaced", "P2\n9 9\n255\n"
     "0 255 0 255 0 255 0 255 0\n255 0 255 0 255 0 255 0 255\n0 0 0 0 0 0 0 0 0\n"
     "255 255 255 255 255 255 255 255 255\n0 127 128 0 127 128 0 127 128\n0 0 0 0 255 255 255 255 255\n"
     "255 0 0 0 0 0 0 0 255\n0 255 255 255 255 255 255 255 0\n0 0 0 0 0 0 0 0 127\n",
     nullptr, "-force -interlace", 0, 8,
     "*.*.*.*.*\n.*.*.*.*.\n*********\n.........\n**.**.**.\n****.....\n.*******.\n*.......*\n*********\n"},
    {"grey8-gamma", "P2\n3 1\n255\n100 127 128\n", nullptr, "-force -gamma=0.3", 0, 8, "**.\n"},
    {"grey8-transparent", "P2\n3 1\n255\n0 10 255\n", nullptr, "-force -transparent=rgb:0a/0a/0a", 0, 8, "*..\n"},
    {"grey-alpha8", "P2\n4 1\n255\n0 0 0 255\n", "P2\n4 1\n255\n255 128 127 255\n", "-force", 4, 8, "**..\n"},
    {"rgb8", "P3\n6 1\n255\n255 0 0  0 255 0  0 0 255  200 100 50  128 128 128  127 128 128\n", nullptr, "-force", 2,
     8, "*.**.*\n"},
    {"rgb16", "P3\n4 1\n65535\n65535 0 0  0 65535 0  32768 32768 32768  32767 32767 32767\n", nullptr, "-force", 2, 16,
     "*..*\n"},
    {"rgba8", "P3\n3 1\n255\n0 0 0  0 0 0  255 255 255\n", "P2\n3 1\n255\n128 127 255\n", "-force", 6, 8, "*..\n"},
    {"rgba16", "P3\n3 1\n65535\n0 0 0  0 0 0  65535 65535 65535\n", "P2\n3 1\n65535\n32768 32767 65535\n", "-force", 6,
     16, "*..\n"},
    {"palette", "P3\n4 1\n255\n255 0 0  0 255 0  0 0 0  255 255 255\n", nullptr, "", 3, 2, "*.*.\n"},
    {"palette-transparent", "P3\n4 1\n255\n255 0 0  0 255 0  0 0 0  255 255 255\n", nullptr,
     "-transparent=rgb:ff/00/00", 3, 2, "..*.\n"},
    {"palette-alpha", "P3\n3 1\n255\n0 0 0  0 0 0  255 255 255\n", "P2\n3 1\n255\n128 127 255\n", "", 3, 2, "*..\n"},
};

// Where this build keeps the PNG files it reads, and, on Windows, where the Linux build beside
// it made them.
const fs::path made_here = DOSGEN_PNG_RECORDS;
const fs::path made_by_linux = DOSGEN_PNG_REFERENCE;

// The PNG of a fixture: made here by pnmtopng, or on a Windows build the Linux build's; empty
// with the reason to skip when there is none.
std::string png_of_fixture(const fixture& f, std::string& skip)
{
    if (!made_by_linux.empty()) {
        const fs::path p = made_by_linux / (std::string(f.name) + ".png");
        if (!fs::exists(p))
            skip = "no PNG of the Linux build in " + made_by_linux.string() + ": run cmake --workflow --preset test first";
        return fs::exists(p) ? kit::read_file(p) : std::string();
    }
    static const bool have = std::system("pnmtopng -version >/dev/null 2>&1") == 0;
    if (!have) {
        skip = "pnmtopng is missing (Debian: netpbm)";
        return {};
    }
    fs::create_directories(made_here);
    const fs::path image = made_here / (std::string(f.name) + ".pnm");
    const fs::path alpha = made_here / (std::string(f.name) + ".alpha.pgm");
    const fs::path png = made_here / (std::string(f.name) + ".png");
    kit::write_file(image, f.image);
    std::string command = "pnmtopng " + std::string(f.options);
    if (f.alpha) {
        kit::write_file(alpha, f.alpha);
        command += " -alpha='" + alpha.string() + "'";
    }
    command += " '" + image.string() + "' >'" + png.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "pnmtopng failed: " << command;
        return {};
    }
    return kit::read_file(png);
}

TEST(Png, EveryColourTypeAndDepthGivesThePixelsItShows)
{
    for (const fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        std::string skip;
        const std::string png = png_of_fixture(f, skip);
        if (!skip.empty())
            GTEST_SKIP() << skip;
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
    EXPECT_EQ(pbm, std::string("P4\n9 2\n\x80\x80\x7f\x00", 11));
    ASSERT_TRUE(dos::pbm_of(picture_of("*.\n"), 3, pbm, why));
    EXPECT_EQ(pbm, std::string("P4\n6 3\n\xe0\xe0\xe0", 10));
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
    bad[bad.size() - 20] ^= 0x55;
    EXPECT_FALSE(dos::read_png(bad, p, false, why));
    EXPECT_FALSE(why.empty());
}

} // namespace
