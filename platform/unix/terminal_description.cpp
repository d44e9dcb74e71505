#include "terminal_description.h"

// Last and alone: term.h defines a macro for every capability name
// (`columns`, `lines`, ...), which would rename whatever follows it.
#include <term.h>

namespace dos::terminal_description {

console::Description describe(const char* term)
{
    if (term == nullptr || *term == '\0')
        return {};
    // setupterm gives 0 on success. No file descriptor: the description is
    // all that is wanted, not the terminal's size or modes. The status keeps
    // ncurses from printing an error and ending the process where the type
    // is unknown.
    int status = 0;
    if (setupterm(term, -1, &status) != 0)
        return {};
    console::Description description;
    description.back_colour_erase = tigetflag("bce") == 1;
    // Negative where the description has no such number.
    if (const int colours = tigetnum("colors"); colours >= 0)
        description.colours = colours;
    del_curterm(cur_term);
    return description;
}

} // namespace dos::terminal_description
