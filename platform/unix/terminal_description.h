// What the terminal's own description (terminfo, through ncurses' library)
// says of it. Read once; the console decides what to send from the answers.
#pragma once

#include <optional>

namespace dos::terminal_description {

struct Description {
    // Whether the terminal erases and scrolls in cells with the background
    // colour in force (terminfo's bce). False where the type has no
    // description or it cannot be read: then the console paints such cells
    // itself, which is right on every terminal.
    bool back_colour_erase = false;
    // How many colours it shows (terminfo's colors); empty where there is
    // no description or it does not say.
    std::optional<int> colours;
};

// The description of a terminal of type `term` (null when TERM is unset).
Description describe(const char* term);

} // namespace dos::terminal_description
