// The terminal as the conversation about its cursor reaches it: the
// console device's bytes out and in, on the monotonic clock.
#pragma once

#include "conversation.h"

namespace dos::terminal_link {

// With settings in force under which a read returns at once. Its clock
// stands still while the process is stopped by a signal that the start-up
// handles (Ctrl-Z): an answer that came meanwhile is still owed after `fg`,
// and a wait is not taken up by the stop.
console::TerminalLink& link();

// The process is about to stop, or has continued. Safe to call from a
// signal handler.
void stopping();
void continued();

} // namespace dos::terminal_link
