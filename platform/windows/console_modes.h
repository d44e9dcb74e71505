// Console modes that the program needs for a while: line input with echo
// at a pause, output shown as lines while the program writes to the
// console's screen buffer through the console (standard output, standard
// error, the echo of a pause). Each is set only where the console lacks it
// and put back when the read or write ends, or by restore() when the run is
// ended in the middle of one.
#pragma once

#include <windows.h>

namespace dos::console_modes {

// The output modes in which the console shows text as lines: CR and LF as
// moves of its cursor (not as glyphs), and a wrap at its right edge.
inline constexpr DWORD as_lines = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

// The console's active screen buffer, even when standard output is
// redirected; invalid when the process has no console.
[[nodiscard]] HANDLE screen_buffer();

struct Saved;

class Needed {
public:
    // Adds the `flags` that `console`'s mode lacks; nothing when it has them all.
    Needed(HANDLE console, DWORD flags);
    ~Needed();
    Needed(const Needed&) = delete;
    Needed& operator=(const Needed&) = delete;

private:
    Saved* saved_ = nullptr;
};

// Puts back every mode that a Needed changed and has not put back yet; from
// then on a Needed changes nothing. For the console control handler's
// thread, when the run is ending.
void restore();

} // namespace dos::console_modes
