// A program started on a pseudo-terminal of its own, seen from the
// terminal's side: what it writes, what is typed at it, its line settings,
// and how it ends.
#pragma once

#include "process.h"
#include "screen.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace newline_test::e2e {

// This process's environment for a program on a terminal of type `term`,
// with no colour preferences of the test run's, and with the variables in
// `set` (NAME=value) set.
std::vector<std::string> terminal_environment(std::string_view term, const std::vector<std::string>& set = {});

struct PtyLaunch {
    std::vector<std::string> argv;
    // The program's whole environment, as NAME=value.
    std::vector<std::string> environment;
    Size size;
    // False leaves the terminal on the program's descriptors without
    // making it the controlling terminal of the program's new session.
    bool controlling = true;
    // Standard input from, and standard output to, these files; empty
    // leaves them on the terminal. Standard error is always the terminal.
    std::string input{};
    std::string output{};
};

class Pty {
public:
    // Starts the program as the leader of a new session, with the signal
    // handling a terminal's shell would hand on.
    explicit Pty(const PtyLaunch& launch);
    // Kills the program if it has not been collected.
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    pid_t pid() const { return pid_; }
    // The line settings before the program started, and now.
    const termios& settings_at_start() const { return settings_at_start_; }
    termios settings() const;
    // Sets the line settings as another program on the terminal would.
    void set_settings(const termios& settings);

    // What the program wrote within `timeout_ms`; empty when nothing came.
    std::string read(int timeout_ms);
    // Every descriptor of the terminal is closed: no more output will come.
    bool output_ended() const { return output_ended_; }
    // False when not all of `bytes` went in (the program stopped reading
    // for a second, or the terminal is gone).
    bool write(std::string_view bytes);
    // Writes what the terminal takes now, without waiting; how much it took.
    std::size_t write_some(std::string_view bytes);
    // Closes the terminal's side, as a terminal that goes away does.
    void hang_up();

    // How the program ended, once it has; does not wait.
    std::optional<Ending> ending();

private:
    int master_ = -1;
    pid_t pid_ = -1;
    termios settings_at_start_{};
    bool output_ended_ = false;
    std::optional<Ending> ending_;
};

} // namespace newline_test::e2e
