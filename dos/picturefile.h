// Picture files told apart by their content, never by their names (".bmp" is a drawing in this
// kit): a PNG image by its signature, a PBM image by "P1" or "P4", an X bitmap by its #define
// lines, a bitmap source pixsrc wrote by its "/* bitmap */" line, and anything else a drawing.
// A Windows BMP image and the other netpbm images (PGM, PPM, PAM) are known only to be refused.
#pragma once

#include "picture.h"

#include <string>
#include <string_view>

namespace dos {

enum class picture_format { drawing, png, pbm, xbitmap, bitmap_source, windows_bmp, other_netpbm };

// The bytes a sniff looks at, at most: the start of a file.
inline constexpr std::size_t sniff_size = 4096;

// The format of a file that begins with head (its first sniff_size bytes, or all of a shorter one).
picture_format sniff_picture(std::string_view head);

// The reader of PNG images a program has (dos::read_png of pngimage.h), or null for none.
using png_reader = bool (*)(std::string_view bytes, picture& p, bool light_set, std::string& why);

// Reads the picture file named by the UTF-8 text path, of whatever format it holds: a drawing
// as pixsrc reads it, an X bitmap, a bitmap source, a PBM or (through png) a PNG image. With
// light_set, light pixels of an image (PNG, PBM) are the set ones. format tells what it found,
// also when it fails. False, with why a whole message naming the file ("can't open x.png",
// "x.pbm: cut short: ...", "x.xbm:4: ..."), when the file cannot be read, is of a format refused
// or is malformed; p is then as it was.
bool read_picture_file(const char* path, bool light_set, png_reader png, picture& p, picture_format& format,
                       std::string& why);

} // namespace dos
