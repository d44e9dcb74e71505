// The terminal's line settings: the user's, and those set here for a while
// (for the cursor question, for a line read), kept so that a signal handler
// can put the user's back at any instant and set the others again after a
// stop. Only settings changed here are put back, and only while they are
// still in force: another program's (a pager's, the shell's) stand.
#pragma once

#include "failure.h"

#include <termios.h>

namespace dos::line_settings {

// The user's settings, read afresh unless settings set here are in force,
// once the job is in the foreground: a background job's read would take the
// shell's own (readline's) for the user's.
[[nodiscard]] std::error_code read_user_settings();
// The same without waiting: false, and nothing read, where the job is not
// in the foreground now (or settings set here are in force, or the
// terminal's cannot be read).
bool read_user_settings_in_foreground();
// The user's settings as last read.
const termios& user_settings();

// Sets `settings` in place of the user's or of those set here before, unless
// another program has changed those since (`Failure::not_ours`): then they
// stand, and none set here are in force.
[[nodiscard]] std::error_code set(const termios& settings);
// The user's settings back, where those set here are still in force.
void put_back();
// Whether settings set here are in force.
bool set_here();
// The settings set here that are in force, or none.
const termios* settings_set_here();

// Waits until the job is in the foreground, stopped meanwhile as the
// terminal stops a background job that sets line settings. False where it
// cannot be stopped (SIGTTOU ignored or blocked, or a group that no shell
// controls, where a stop is discarded).
[[nodiscard]] bool wait_for_foreground();

// Around a read of a line from standard input at this terminal: where it
// edits lines but does not turn Enter's CR into LF (`stty -icrnl`), the CR
// is made a line end (VEOL) for the read; where it does not edit lines, a
// read waits for one key whatever VMIN and VTIME say.
void begin_line_read();
void end_line_read();

// Puts back the user's line settings; safe to call from a signal handler,
// and never waits. Nothing is changed from the background.
void put_back_at_signal();

// After the process was stopped and continued: settings set here are set
// again, from the foreground and where the stop left the user's. Safe to
// call from a signal handler.
void set_again_after_stop();

} // namespace dos::line_settings
