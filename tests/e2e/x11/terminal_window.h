// One terminal emulator's window on an X server of its own. The terminal
// runs a shell script that first waits until the window is shown at its
// final size and has the keyboard, and afterwards holds the window as it
// is, so that what the script left can be read from the window's pixels.
#pragma once

#include "display.h"
#include "files.h"
#include "terminals.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace newline_test::e2e {

class TerminalWindow {
public:
    TerminalWindow(const TerminalKind& kind, Size size);

    // The window's own directory, removed with it, and a file in it.
    std::string file(std::string_view name) const { return dir_.file(name); }
    XServer& server() { return *server_; }

    // A variable of the environment the terminal gave its shell, empty when
    // unset; nothing when the shell has not started within the bound, or
    // the terminal has ended without starting it.
    std::optional<std::string> variable(const std::string& name);
    // Why the shell has not started: whether the terminal ended, and what
    // it wrote.
    std::string why_no_shell();

    // Waits for the window, gives it the keyboard and runs `script` (shell
    // commands) in the terminal, once it is of the size asked; fails when the
    // window does not come, or its terminal is not of that size.
    testing::AssertionResult open(const std::string& script);

    // The window's pixels once the script has ended and they have stopped
    // changing; empty when that does not happen within the bound.
    std::optional<Image> settled();
    // Reads the window until it shows `expected`, or the bound passes;
    // returns the last reading.
    Image until_shown(const Image& expected);

private:
    // Waits for the window to come and settle and gives it the keyboard;
    // tells what went wrong when it does not come.
    std::optional<std::string> show();
    // How the terminal ended, if it did, and what it wrote.
    std::string what_terminal_said();

    Size size_;
    std::vector<std::string> command_line_;
    std::vector<std::string> environment_;
    TempDir dir_;
    std::unique_ptr<XServer> server_;
    std::unique_ptr<Started> terminal_;
    WindowId window_ = 0;
};

} // namespace newline_test::e2e
