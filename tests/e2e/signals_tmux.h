// A tmux server of one test's own with a single pane, read back cell by
// cell: characters, colours and the cursor, scrolled-away rows included.
#pragma once

#include "signals_support.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace signals_e2e {

inline constexpr int default_colour = -1;
inline constexpr int black = 0;
inline constexpr int light_cyan = 14;

struct Cell {
    char glyph = ' ';
    int foreground = default_colour;
    int background = default_colour;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The pane's rows, the oldest scrolled-away row first.
struct Screen {
    std::vector<std::vector<Cell>> rows;
    int cursor_row = 0; // counted in `rows`
    int cursor_column = 0;
    friend bool operator==(const Screen&, const Screen&) = default;

    // A row's characters, trailing spaces dropped; empty past the end.
    std::string text(int row) const;
    Cell cell(int row, int column) const;
    // The first row at or after `from` whose text is `text`.
    std::optional<int> find(std::string_view text, int from = 0) const;
    // The rows as plain text, for failure messages.
    std::string dump() const;
};

inline void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << '\n' << screen.dump();
}

class TmuxPane {
public:
    // Starts `command` (run by /bin/sh) in a pane of the given size, with
    // NEWLINE_TEST naming the program and SCRATCH the scratch directory in
    // its environment. The pane stays, dead, when the command ends, so that
    // its screen and ending can be read.
    TmuxPane(int columns, int rows, const std::string& command, const ScratchDirectory& scratch);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Key names as tmux's send-keys takes them ("Enter", "C-c").
    void keys(const std::vector<std::string>& names);
    // Text typed as it stands.
    void type(std::string_view text);
    void resize(int columns, int rows);

    // The pane's first process: the command, once the shell has exec'd it.
    pid_t pid() const { return pid_; }
    Screen screen();

    struct Ending {
        std::optional<int> status;
        std::optional<int> signal;
    };
    // Waits for the pane's process to end and tells how it ended.
    std::optional<Ending> wait_for_end();

private:
    CommandResult tmux(std::vector<std::string> arguments);
    std::string query(const std::string& format);

    std::string socket_;
    std::string config_;
    pid_t pid_ = 0;
};

} // namespace signals_e2e
