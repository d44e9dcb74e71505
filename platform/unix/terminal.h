// The console device: the process's controlling terminal, even when standard
// input and output are redirected, or standard error when there is none.
// It is opened once, writes bytes and tells the screen's size;
// what the bytes mean, the line settings and the cursor question are
// decided elsewhere.
#pragma once

#include "console_core.h"

#include <string_view>
#include <system_error>

namespace dos::terminal {

// Whether the console is a terminal, whose line settings can be changed
// and which can be asked about its cursor.
bool is_terminal();

// The console's descriptor, opened at the first call.
int descriptor();

// The screen's size as the terminal reports it now; 80 by 25 where it reports none.
console::Size screen_size();

// Writes bytes to the console device, through the output settings in force:
// the console's own bytes go through console_output::send instead.
[[nodiscard]] std::error_code send(std::string_view bytes);

// Before a message on standard error: where standard error shows the
// console (it is the console, or the same terminal) and the console left its
// last row unfinished, ends that row, so that the message starts a line of
// its own.
void end_console_line_on_standard_error();

// Whether `descriptor` is this session's controlling terminal, the console.
bool is_controlling_terminal(int descriptor);

// Whether this process's group has the terminal: a job in the background
// that set line settings would be stopped (SIGTTOU), and those in force are
// the foreground's, not the user's. Safe to call from a signal handler.
bool in_foreground();

} // namespace dos::terminal
