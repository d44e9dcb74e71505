// Signals that would end or stop the process while the terminal is asked:
// held until the answers are settled, within their bound, so that none is
// left for the shell, then raised.
#pragma once

namespace dos::held_signals {

// From now on, a signal that would end or stop the process is held.
void begin();
// Whether one is held.
bool any();
// Holding ends, and a signal held meanwhile is raised.
void end();

// From a signal handler: true when the signal is held, to be raised at end().
bool hold(int signal_number);

} // namespace dos::held_signals
