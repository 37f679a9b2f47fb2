// Names as a message shows them, every byte told apart.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// text with a line feed, tab and carriage return as \n, \t and \r, other control bytes as \xNN
// and a backslash as \\; every other byte (bytes from 0x80 on among them, so that UTF-8 reads
// as it is) as it stands.
std::string escaped(std::string_view text);

} // namespace dos
