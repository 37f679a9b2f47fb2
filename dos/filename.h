// File names as DOS reads them.
#pragma once

#include <string>

namespace dos {

// The base name of a file: the text of path after its last '/' or '\' (both separate, so that a
// DOS path reads as on DOS), cut at its first '.', with A-Z lower-cased and no other byte
// changed. "C:\SRC\ARROW.V2.SBM" and "bitmap/ARROW.SBM" both give "arrow"; "C:ARROW.SBM" gives
// "c:arrow".
std::string base_name(const std::string& path);

} // namespace dos
