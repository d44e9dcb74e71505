// What the console library must know of the cursor between its writes:
// whether something else may have moved it (standard output on the
// terminal, the echo of typed keys, a stop), and what the terminal showed by
// itself meanwhile, so that the cursor can be followed where the terminal
// cannot be asked. The standard streams and the continue-signal handler tell
// it; the console library takes it at each write.
#pragma once

#include <string>
#include <string_view>

namespace dos::cursor_tracking {

// Something other than the console library may have moved the cursor.
// Safe to call from a signal handler.
void note_moved();

// The terminal showed `text` by itself, moving the cursor: standard output,
// or the echo of typed keys.
void note_shown(std::string_view text);

// Tells, and forgets, whether the cursor may have moved since the last call.
bool take_moved();

// Takes what the terminal showed by itself since the last call.
std::string take_shown();

} // namespace dos::cursor_tracking
