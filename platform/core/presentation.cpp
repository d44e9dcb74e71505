/*
 * Settles on plain output first, for no terminal or a TERM that takes no controls, and otherwise
 * combines the environment's colour variables with the terminal's own description.
 */
#include "presentation.h"

#include "plain_encoder.h"

namespace dos::console {

Presentation choose_presentation(bool at_terminal, const Environment& environment,
                                 Description (*describe)(const char* term))
{
    if (!at_terminal || !takes_controls(environment.term))
        return {true, Colours::none, false};
    const Description description = describe(environment.term);
    return {
        false,
        colours_for(environment.colorterm, environment.no_color, description.colours),
        description.back_colour_erase,
    };
}

} // namespace dos::console
