// Output files: the check that a generated text arrived whole.
#pragma once

#include <cstdio>

namespace dos {

// Closes an output stream and tells whether everything written to it arrived: false when a
// write failed on the way (an early flush to a full disk sets the stream's error flag, though
// the close itself may then succeed) or the close could not write the rest.
bool close_output(std::FILE* f);

} // namespace dos
