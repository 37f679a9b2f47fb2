// Whether a name can stand as a C identifier, as generated sources use names.
#pragma once

#include <string_view>

namespace dos {

// True when name is a C identifier: not empty, ASCII letters, digits and '_' alone, and not a
// digit first. A name that is none gives a generated source a line that does not compile, or
// lines of its own.
bool c_identifier(std::string_view name);

} // namespace dos
