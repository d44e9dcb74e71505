// The finished screens the program must leave, written out by hand from
// what each write does, and a cell-by-cell comparison with what a terminal
// emulator shows.
#pragma once

#include "screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace newline_test::e2e {

// console: light cyan on black; plain: the terminal's own colours (standard
// output, the echo of typing, the shell).
enum class Ink { console, plain };

// A text in its place, its row counted from the row the run starts on (0).
struct Text {
    int row;
    int column;
    std::string text;
    Ink ink = Ink::console;
};

struct Layout {
    std::vector<Text> texts;
    // Where the cursor stands while each pause waits, and at the end.
    Position pause_1{};
    Position pause_2{};
    Position end{};
    // Rows that the console route brings up from below when the run starts
    // on the bottom row: each is scrolled in as a row of light cyan spaces.
    std::vector<int> scrolled_in{};
};

// The run started at the left edge, Enter alone answering each pause, on a
// screen 80 or 40 columns wide; throws std::invalid_argument for any other.
Layout enter_at_each_pause(int columns);
// The run started after a two-character prompt ("$ ") at the left edge,
// Enter alone answering each pause: the first writes go on from the prompt,
// and the echo of pause 1's Enter brings everything after back to the left
// edge. 80 or 40 columns; throws std::invalid_argument for any other.
Layout after_prompt(int columns);
// The run after the same prompt on 40 columns where the program takes its
// start for `columns_short` (1 or 2) columns left of where it is: the
// terminal wraps the long sentence that many characters before the program
// expects, the program's own move to the next row comes after that, and the
// texts placed by line feeds alone stand that many columns left of their
// place until pause 1's Enter starts a line.
Layout after_prompt_miscounted_40(int columns_short);
// The same when pause 2 takes a character left over from pause 1's line:
// nothing is echoed there, and the rest comes one row higher.
Layout pause_2_takes_leftover(Layout layout);
// With `echo` shown where the cursor stands at pause 1.
Layout echoed_at_pause_1(Layout layout, std::string echo);
// The same on 80 columns with standard input at its end: neither pause
// echoes anything, so write 5 goes on where write 4 ended.
Layout without_echo();
// The console route's texts alone, the cursor at `end`.
Layout console_route_only(Layout layout, Position end);

// Paints `text` from row and column in its ink.
void paint(Screen& screen, int row, int column, std::string_view text, Ink ink);

// The screen after a run that started on row `start` (column 1) of a blank
// screen and did not scroll.
Screen from_row(const Layout& layout, Size size, int start);
// The screen after a run that started at the left edge of the bottom row,
// with `earlier` on the rows above it: everything moves up as the run
// scrolls.
Screen from_bottom(const Layout& layout, Size size, const std::vector<std::string>& earlier);

// The screen after a run that started at the left edge of row `start` of a
// blank screen: from_bottom without earlier rows on the bottom row,
// from_row elsewhere.
Screen from_start(const Layout& layout, Size size, int start);

// Same size, characters and cursor, and the same colours wherever they can
// be seen: both colours of a glyph, the background of a blank (a terminal
// erases with the background only).
testing::AssertionResult same_screen(const Screen& expected, const Screen& shown);

// Runs the program on each console path (console_paths.h) through
// `run_on_path`, which leaves the finished screen in its second argument,
// and expects each screen to be `expected` and the two to be the same cell
// for cell.
void expect_alike_on_both_paths(const Screen& expected,
                                const std::function<void(const std::vector<std::string>&, Screen&)>& run_on_path);

} // namespace newline_test::e2e
