// PNG files of every colour type and depth, made at test time by another writer of the field
// (netpbm's pnmtopng) from text images written here, each with the pixels it shows. A Windows
// build reads those the Linux build beside it made (its tests cannot run pnmtopng), through its
// own codec.
#pragma once

#include "harness.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace kit {

struct png_fixture {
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
inline const png_fixture png_fixtures[] = {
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
inline const fs::path png_made_here = DOSGEN_PNG_RECORDS;
inline const fs::path png_made_by_linux = DOSGEN_PNG_REFERENCE;

// The PNG of a fixture: made here by pnmtopng, or on a Windows build the Linux build's; empty
// with the reason to skip when there is none.
inline std::string png_of_fixture(const png_fixture& f, std::string& skip)
{
    if (!png_made_by_linux.empty()) {
        const fs::path p = png_made_by_linux / (std::string(f.name) + ".png");
        if (!fs::exists(p))
            skip = "no PNG of the Linux build in " + png_made_by_linux.string() + ": run cmake --workflow --preset test first";
        return fs::exists(p) ? kit::read_file(p) : std::string();
    }
    static const bool have = std::system("pnmtopng -version >/dev/null 2>&1") == 0;
    if (!have) {
        skip = "pnmtopng is missing (Debian: netpbm)";
        return {};
    }
    // Made in a folder of its own, since the tests that read a fixture run side by side; the
    // record the Windows build reads then takes its place whole, by a rename.
    const kit::temp_dir d;
    const fs::path image = d / "image.pnm", alpha = d / "alpha.pgm", png = d / "image.png";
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
    const std::string bytes = kit::read_file(png);
    fs::create_directories(png_made_here);
    const fs::path record = png_made_here / (std::string(f.name) + ".png");
    const fs::path part = record.string() + "." + d.path().filename().string();
    kit::write_file(part, bytes);
    fs::rename(part, record);
    return bytes;
}

} // namespace kit
