// Runs of the real binary on libvterm (vterm_pty.h) as the suites answer
// them.
#pragma once

#include "vterm_pty.h"

namespace newline_test::e2e {

// Answers `enters` pauses with Enter, each once the program waits there,
// and expects the run then to end with status 0. A pause never reached or
// a run that does not end is a fatal failure, shown with the screen:
// callers wrap the call in ASSERT_NO_FATAL_FAILURE.
void answer_pauses(VtermPty& run, int enters = 2);

} // namespace newline_test::e2e
