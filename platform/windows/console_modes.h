// Console modes that the program needs for a while: line input with echo
// at a pause, processed output while standard output writes to the console.
// Each is set only where the console lacks it and put back when the read or
// write ends, or by restore() when the run is ended in the middle of one.
#pragma once

#include <windows.h>

namespace dos::console_modes {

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
