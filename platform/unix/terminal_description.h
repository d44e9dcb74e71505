// What the terminal's own description (terminfo, through ncurses' library)
// says of it. Read once; the console decides what to send from the answers.
#pragma once

#include "presentation.h"

namespace dos::terminal_description {

// The description of a terminal of type `term` (null when TERM is unset).
console::Description describe(const char* term);

} // namespace dos::terminal_description
