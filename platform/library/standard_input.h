// Standard input as every system has it: `getchar` and `_fgetc` on the
// core's text-mode buffer, refilled from a source that each system supplies.
#pragma once

#include "failure.h"

#include <cstddef>

namespace dos::standard_input {

// Supplied by each system: one refill's bytes into `into`, at most `room`
// of them (one typed line at a terminal or console): their number, 0 at the
// end of input, or the failure ...
Outcome<std::size_t> read(char* into, std::size_t room);
// ... and whether a 0x1A byte ends the input, asked at each refill.
bool ctrl_z_ends();

} // namespace dos::standard_input
