// The rendition (colours) that console writes leave in force on the
// terminal: reset to the terminal's own before anything else shows there
// (standard output, the echo of typed keys, the end of the run), and by the
// handlers of the signals that stop or end the run.
#pragma once

namespace dos::console_rendition {

// A console write is under way, or has ended, that may leave its rendition
// in force: reset() and reset_for_signal() then reset it.
void note_in_force(bool in_force);
// Whether a console write's rendition may be in force.
bool in_force();

// Before anything else is shown on the terminal: the terminal's own
// rendition back where a console write left its own in force.
void reset();

// From the handler of a signal that stops or ends the run, before the line
// settings are put back: the reset, sent without waiting. Safe to call from
// a signal handler.
void reset_for_signal();
// Tells, and forgets, whether reset_for_signal() sent a reset, which may or
// may not have landed.
bool take_unknown();

} // namespace dos::console_rendition
