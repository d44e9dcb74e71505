// The bytes that paint a screen cell by cell on a terminal: each cell that
// is not a blank in the terminal's own colours placed explicitly, in its
// own colours, and the cursor put where the screen has it. What a terminal
// shows for them is what it shows for that screen, whatever wrote it.
#pragma once

#include "screen.h"

#include <string>

namespace newline_test::e2e {

std::string painting(const Screen& screen);

} // namespace newline_test::e2e
