// The X11 terminal emulators the program is checked on, from Debian's
// packages, each set up alike: one fixed font at one size, a steady block
// cursor, no bell, and a window that holds nothing but the terminal's cells.
#pragma once

#include "screen.h"

#include <string>
#include <vector>

namespace newline_test::e2e {

struct TerminalKind {
    // As test names and messages show it.
    std::string name;
    // The command line that shows `size` cells and runs `command`.
    std::vector<std::string> (*command_line)(Size size, const std::vector<std::string>& command);
    // Writes the configuration files that the terminal reads from its home
    // directory `home`, for a terminal that takes settings from no other place.
    void (*configure)(const std::string& home) = nullptr;
};

const std::vector<TerminalKind>& x11_terminals();

} // namespace newline_test::e2e
