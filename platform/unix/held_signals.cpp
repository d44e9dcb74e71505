#include "held_signals.h"

#include <csignal>

namespace dos::held_signals {

namespace {

volatile sig_atomic_t holding = 0;
volatile sig_atomic_t held = 0;

} // namespace

void begin()
{
    holding = 1;
}

bool any()
{
    return held != 0;
}

void end()
{
    holding = 0;
    if (const int signal_number = held) {
        held = 0;
        // A signal's number that a handler was given: raise cannot fail.
        static_cast<void>(std::raise(signal_number));
    }
}

bool hold(int signal_number)
{
    if (!holding)
        return false;
    held = signal_number;
    return true;
}

} // namespace dos::held_signals
