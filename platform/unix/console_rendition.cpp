#include "console_rendition.h"

#include "colours.h"
#include "console_output.h"

#include <csignal>

namespace dos::console_rendition {

namespace {

volatile std::sig_atomic_t rendition_in_force = 0;
volatile std::sig_atomic_t rendition_unknown = 0;

} // namespace

void note_in_force(bool in_force)
{
    rendition_in_force = in_force;
}

bool in_force()
{
    return rendition_in_force != 0;
}

void reset()
{
    if (!rendition_in_force)
        return;
    // A reset that does not go out leaves the colours in force; nothing
    // better can be done for what shows next.
    static_cast<void>(console_output::send(console::default_rendition));
    rendition_in_force = 0;
}

void reset_for_signal()
{
    if (!rendition_in_force)
        return;
    console_output::send_from_handler(console::default_rendition);
    rendition_unknown = 1;
}

bool take_unknown()
{
    const bool unknown = rendition_unknown;
    rendition_unknown = 0;
    return unknown;
}

} // namespace dos::console_rendition
