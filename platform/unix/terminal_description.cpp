#include "terminal_description.h"

// Last and alone: term.h defines a macro for every capability name
// (`columns`, `lines`, ...), which would rename whatever follows it.
#include <term.h>

namespace dos::terminal_description {

bool back_colour_erase(const char* term)
{
    if (term == nullptr || *term == '\0')
        return false;
    // setupterm gives 0 on success. No file descriptor: the description is all that is wanted, not the
    // terminal's size or modes. The status keeps ncurses from printing an
    // error and ending the process where the type is unknown.
    int status = 0;
    if (setupterm(term, -1, &status) != 0)
        return false;
    const bool erases_in_background = tigetflag("bce") == 1;
    del_curterm(cur_term);
    return erases_in_background;
}

} // namespace dos::terminal_description
