#include "cursor_tracking.h"

#include <csignal>
#include <utility>

namespace dos::cursor_tracking {

namespace {

// Set from the handler of a continue signal as well. Before the first write
// nothing is known of the cursor.
volatile std::sig_atomic_t moved = 1;
std::string shown;

} // namespace

void note_moved()
{
    moved = 1;
}

void note_shown(std::string_view text)
{
    moved = 1;
    shown += text;
}

bool take_moved()
{
    const bool was_moved = moved;
    moved = 0;
    return was_moved;
}

std::string take_shown()
{
    return std::exchange(shown, {});
}

} // namespace dos::cursor_tracking
