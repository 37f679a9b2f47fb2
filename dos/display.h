// Standard output as the place a picture is shown: whether it is a terminal, how wide a line it
// shows without wrapping, whether the locale's characters are UTF-8, and reverse video.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

struct display {
    bool terminal = false;     // standard output is a terminal (or console)
    std::uint64_t line_cells = 0; // on a terminal, the characters a line shows without wrapping
    bool utf8 = false;         // the locale's character set is UTF-8
    // On a terminal whose description has them: the text that starts reverse video and the one
    // that ends every attribute. Both empty elsewhere.
    std::string reverse, normal;
};

// What standard output is, from the locale and the terminal's own description (POSIX: TERM and
// terminfo; Windows: the console). Writes nothing.
display standard_output_display();

} // namespace dos
