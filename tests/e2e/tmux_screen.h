// The real binary in a tmux pane: start it there, type at it, and read the
// pane back cell by cell, with colours and the cursor, as tmux holds it.
#pragma once

#include "tmux_process.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace newline_test::e2e {

inline constexpr int default_colour = -1;

// Colours are palette numbers 0 to 255 (the bright ones of SGR 90-97 and
// 100-107 are 8 to 15), 256 plus 0xRRGGBB for direct colour, or default.
struct Cell {
    char32_t glyph = U' ';
    int foreground = default_colour;
    int background = default_colour;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Counted from 1 at the top-left corner.
struct Position {
    int column = 1;
    int row = 1;
    friend bool operator==(Position, Position) = default;
};

struct Size {
    int columns = 80;
    int rows = 25;
    friend bool operator==(Size, Size) = default;
};

struct Screen {
    Size size;
    std::vector<Cell> cells; // row after row
    Position cursor;

    Screen() = default;
    explicit Screen(Size blank_size);

    const Cell& at(Position p) const;
    Cell& at(Position p);
    // The row's characters, non-ASCII ones shown as '?'.
    std::string row_text(int row) const;
    // Where the text first stands within a row, or last, scanning top to bottom.
    std::optional<Position> find_first(std::string_view text) const;
    std::optional<Position> find_last(std::string_view text) const;

    friend bool operator==(const Screen&, const Screen&) = default;
};

// Rows as text; below every row with colour in it, a line of colour marks:
// 'c' light cyan on black, 'k' black background, '?' any other colour.
std::ostream& operator<<(std::ostream& out, const Screen& screen);
void PrintTo(const Screen& screen, std::ostream* out);

// What a pane runs: the shell commands `before`, then `command` with the
// shell redirections given, then the commands `after`. The pane then stays
// as it is, so that the finished screen and cursor can be read.
struct PaneRun {
    std::vector<std::string> command;
    std::string redirections{};
    std::string before{};
    std::string after{};
};

class TmuxPane {
public:
    static constexpr std::chrono::milliseconds default_wait{5000};

    explicit TmuxPane(Size size);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // A file in the pane's own directory, removed with the pane.
    std::string file(std::string_view name) const;

    void start(const PaneRun& run);

    // Keys as send-keys names them: "Enter", or text such as "x".
    void send_keys(const std::vector<std::string>& keys);

    // What capture-pane reports: every written cell with its colours, and
    // the cursor. Cells that were only erased read as default blanks.
    Screen capture();

    // The whole screen, erased cells with their backgrounds too. tmux 3.3a
    // leaves erased cells out of capture-pane, so these are read from a
    // second tmux whose pane shows this one through a read-only client.
    Screen screen();

    // Captures until `ready` holds; false when it still does not at the bound.
    bool wait_for(const std::function<bool(const Screen&)>& ready,
                  std::chrono::milliseconds limit = default_wait);
    // The screen of the last capture, for failure messages.
    const Screen& last() const { return last_; }

    // The exit status of the pane's command, once it and `after` have run;
    // empty when that did not happen within the bound.
    std::optional<int> wait_for_end(std::chrono::milliseconds limit = default_wait);

private:
    Finished tmux(const std::string& socket, std::vector<std::string> arguments) const;
    Screen capture(const std::string& socket, std::vector<int>* reported_widths = nullptr) const;

    Size size_;
    TempDir dir_;
    std::string socket_;
    std::string viewer_socket_;
    bool started_ = false;
    Screen last_;
};

} // namespace newline_test::e2e
