// The settings the cursor question needs, all built from the user's own:
// what of them applies to keys typed meanwhile, and the same settings with
// line editing, echo or waiting taken away for a while.
#pragma once

#include "typed_keys.h"

#include <termios.h>

namespace dos::line_discipline {

// What of the user's line settings applies to keys they type.
console::LineDiscipline of(const termios& settings);

// What the settings are for.
enum class Quiet {
    // Line editing and echo off, reads return at once: an answer is read as
    // it comes and never shown.
    answer,
    // The same, but a read waits for a key: a pause reads keys so while an
    // answer is owed.
    keys,
    // The user's, with no echo: a late answer, or the rest of one cut at the
    // deadline, never shows, nor do keys given back at exit. Keys typed
    // meanwhile are shown when a pause reads them.
    late_answer,
};

termios quiet(const termios& users, Quiet how);

} // namespace dos::line_discipline
