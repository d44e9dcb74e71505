// A pseudo-terminal that this test itself plays the terminal of: it can
// leave the cursor question unanswered, look at the line settings at any
// moment, and hang up.
#pragma once

#include "signals_support.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace signals_e2e {

class PtyTerminal {
public:
    // Starts `argv` as the leader of a new session whose controlling
    // terminal, standard input, output and error are the pseudo-terminal,
    // 80 by 25. Its environment is this process's, with TERM naming a VT
    // terminal, no colour preferences, and `environment` ("NAME=value") added.
    explicit PtyTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    pid_t pid() const { return pid_; }

    // With this set, every cursor position request gets a report of row 1,
    // column 1; without it the request stays unanswered, as on a terminal
    // that does not know it.
    bool answers_cursor_requests = true;

    // The line settings before the command started, and now.
    const termios& settings_at_start() const { return settings_at_start_; }
    termios settings() const;

    // Keeps taking the terminal's output (answering it as set above) until
    // `ready` holds or the limit has passed.
    bool wait_until(const std::function<bool()>& ready, Milliseconds limit = patience);
    // Everything the terminal received.
    const std::string& output() const { return output_; }
    // The cursor position requests received so far.
    int cursor_requests() const;

    void type(std::string_view keys);

    // Closes the terminal's side, as a terminal that goes away does.
    void hang_up();

    // Waits for the command to end; its wait status.
    std::optional<int> wait_for_exit(Milliseconds limit = patience);

private:
    void take_output();

    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    termios settings_at_start_{};
    std::string output_;
    int answered_ = 0;
};

} // namespace signals_e2e
