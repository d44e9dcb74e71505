/*
 * Drives a run in a tmux pane from its starting position to its finished screen. finish_run waits
 * until a pause's test recognises the screen, types that pause's keys, and goes on to the next;
 * after the program has ended it waits for the expected characters and hands the screen back for a
 * full comparison.
 */
#include "pane_runs.h"

#include <gtest/gtest.h>

namespace newline_test::e2e {

// The prompt becomes part of a printf format in single quotes, so "$ " stays literal but a quote,
// % or backslash would not.
std::string placed_at(int row, std::string_view prompt)
{
    return "printf '\\033[" + std::to_string(row) + ";1H" + std::string(prompt) + "'";
}

// With 30 rows only the bottom-row cases scroll: the longest run from the top ends on row 26.
std::vector<StartCase> starts_at_80_and_40(const std::string& prefix, const Layout& after_prompt_40)
{
    return {
        {prefix + "Top80", {80, 30}, 1, "", enter_at_each_pause(80)},
        {prefix + "Top40", {40, 30}, 1, "", enter_at_each_pause(40)},
        {prefix + "MidRow80", {80, 30}, 2, "$ ", after_prompt(80)},
        {prefix + "MidRow40", {40, 30}, 2, "$ ", after_prompt_40},
        {prefix + "BottomRow80", {80, 30}, 30, "", enter_at_each_pause(80)},
        {prefix + "BottomRow40", {40, 30}, 30, "", enter_at_each_pause(40)},
    };
}

// Both screens must be of one size, as the expected one's cell count bounds the loop.
bool same_characters(const Screen& expected, const Screen& actual)
{
    if (expected.cursor != actual.cursor)
        return false;
    for (std::size_t i = 0; i < expected.cells.size(); ++i) {
        if (expected.cells[i].glyph != actual.cells[i].glyph)
            return false;
    }
    return true;
}

bool at_pause_1(const Screen& screen)
{
    const auto more = screen.find_first("More text");
    // "More text" has 9 characters: found at column 66 of row 6, it puts the cursor at column 75
    // of row 7.
    return more && screen.cursor == Position{more->column + 9, more->row + 1};
}

bool at_pause_2(const Screen& screen)
{
    const auto more = screen.find_last("More text");
    // Column and colour rule out the console's own "More text", the only one on the screen until
    // standard output writes its copy.
    return more && more->column == 1 && screen.at(*more).foreground == default_colour &&
           screen.cursor == Position{1, more->row + 1};
}

const std::vector<Pause> enter_at_both_pauses{{at_pause_1, {"Enter"}}, {at_pause_2, {"Enter"}}};

// A failed ASSERT returns early and leaves `finished` untouched, so callers must check for a fatal
// failure before using it.
void finish_run(TmuxPane& pane, const std::vector<Pause>& pauses, int expected_status, const Screen& expected,
                Screen& finished)
{
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        ASSERT_TRUE(pane.wait_for(pauses[i].reached)) << "pause " << i + 1 << " not reached:" << pane.last();
        pane.send_keys(pauses[i].keys);
    }
    const auto ending = pane.wait_for_end();
    ASSERT_TRUE(ending.has_value()) << "the run did not end:" << pane.last();
    EXPECT_EQ(ending->status, expected_status);
    // Given time to settle; the screen is compared after, whatever the wait found.
    static_cast<void>(pane.wait_for([&](const Screen& s) { return same_characters(expected, s); }));
    finished = pane.screen();
}

} // namespace newline_test::e2e
