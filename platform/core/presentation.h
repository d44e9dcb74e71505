// How the console is shown on a run: plain text or a VT's controls, in
// which colours, and whether the terminal fills scrolled-in rows itself.
// Chosen once, from what the terminal tells and the environment.
#pragma once

#include "colours.h"
#include "cursor_report.h"

#include <optional>

namespace dos::console {

// What a terminal's own description (terminfo) says of it.
struct Description {
    // Whether the terminal erases and scrolls in cells with the background
    // colour in force (terminfo's bce). False where the type has no
    // description or it cannot be read: then the console paints such cells
    // itself, which is right on every terminal.
    bool back_colour_erase = false;
    // How many colours it shows (terminfo's colors); empty where there is
    // no description or it does not say.
    std::optional<int> colours;
    // How it counts the rows and columns of its cursor reports (terminfo's
    // u6, with %i where it counts from 1); unknown where it does not say.
    Counting report_counting = Counting::unknown;
};

// The environment variables that decide it; null where unset.
struct Environment {
    const char* term;
    const char* colorterm;
    const char* no_color;
};

struct Presentation {
    // No controls but CR and LF (see plain_encoder.h).
    bool plain;
    Colours colours;
    bool back_colour_erase;

    bool operator==(const Presentation&) const = default;
};

// The presentation of a console that goes to a terminal (`at_terminal`) or
// elsewhere, in `environment`. `describe` gives the description of a type of
// terminal, a file read, so it is asked only where the console uses
// controls. Without a terminal the console goes to standard error, most
// likely a file or a log, where plain text reads best.
Presentation choose_presentation(bool at_terminal, const Environment& environment,
                                 Description (*describe)(const char* term));

} // namespace dos::console
