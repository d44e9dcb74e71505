// Runs of the real binary in a tmux pane, directly or inside another
// terminal that the pane shows: where the cursor starts, the pauses answered
// as the screen reaches them, and the finished screen read once all of the
// run's output is on it.
#pragma once

#include "expected_screen.h"
#include "screen.h"
#include "tmux_pane.h"

#include <string>
#include <string_view>
#include <vector>

namespace newline_test::e2e {

// Shell commands that put the cursor at the start of a row, then the prompt.
std::string placed_at(int row, std::string_view prompt = "");

// A run inside another terminal on a pane 30 rows high, started at the left
// edge of a row, or after a prompt there, and the layout it must leave.
struct StartCase {
    std::string name;
    Size size;
    int start_row;
    std::string_view prompt;
    Layout layout;
};

// Each case on 80 and on 40 columns, its name prefixed: from the top row,
// after a prompt on row 2 and from the bottom row. The prompt on 40 columns
// takes `after_prompt_40`, where terminals differ.
std::vector<StartCase> starts_at_80_and_40(const std::string& prefix, const Layout& after_prompt_40);

// The characters and the cursor: enough to tell that a run's output has all
// reached the screen, as colours come in the same bytes as characters.
bool same_characters(const Screen& expected, const Screen& actual);

// A pause that waits for a line: when the screen shows that the program has
// reached it, the keys are typed.
struct Pause {
    bool (*reached)(const Screen&);
    std::vector<std::string> keys;
};

// Write 4 has ended: the console's "More text" is out and the cursor stands
// below the cell after it.
bool at_pause_1(const Screen& screen);
// Write 10 has ended: standard output's "More text" is out at the left edge
// and the cursor at the start of the next row.
bool at_pause_2(const Screen& screen);

extern const std::vector<Pause> enter_at_both_pauses;

// Answers the pauses that wait, waits for the end of the run, and reads the
// finished screen once all of the run's output is on it.
void finish_run(TmuxPane& pane, const std::vector<Pause>& pauses, int expected_status, const Screen& expected,
                Screen& finished);

} // namespace newline_test::e2e
