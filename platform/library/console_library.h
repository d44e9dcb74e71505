// The console library as every system has it: `directvideo`, the text
// window with its current attribute, and `cprintf`'s formatting. What a
// write does on the screen is each system's own.
#pragma once

#include "console_core.h"

#include <string>

namespace dos::console_library {

// The window that every write goes into.
extern console::Window window;

// Supplied by each system: `text` written into the window from the cursor
// that the screen shows now, and put on the screen.
void write(const std::string& text);

} // namespace dos::console_library
