// Pictures as image files, each pixel zoom x zoom (zoom at least 1): PNG, a 1-bit grey image,
// black where a pixel is set; PBM, the raw form (P4), whose 1 is a set pixel. A hot spot has no
// place in either.
#pragma once

#include "picture.h"

#include <string>

namespace dos {

// The PNG of a picture; false, with why, for a picture without pixels (PNG has no empty image),
// one too big for PNG, or a failure of the host's codec.
bool png_of(const picture& p, unsigned zoom, std::string& png, std::string& why);

// The PBM of a picture; false, with why, for one too big to hold.
bool pbm_of(const picture& p, unsigned zoom, std::string& pbm, std::string& why);

} // namespace dos
