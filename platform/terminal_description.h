// What the terminal's own description (terminfo, through ncurses' library)
// says of it. Read once; the console decides what to send from the answers.
#pragma once

namespace dos::terminal_description {

// Whether a terminal of type `term` (null when TERM is unset) erases and
// scrolls in cells with the background colour in force (terminfo's bce).
// False where the type has no description or it cannot be read: then the
// console paints such cells itself, which is right on every terminal.
bool back_colour_erase(const char* term);

} // namespace dos::terminal_description
