// The finished screens the program must leave, written out by hand from
// what each write does, and a cell-by-cell comparison with what the
// emulator shows.
#pragma once

#include "vterm_pty.h"

#include <gtest/gtest.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace newline_test::vterm {

inline constexpr int light_cyan = 14;
inline constexpr int black = 0;

enum class Route { console, standard };

// A text in its place, its row counted from the row the run starts on.
struct Text {
    int row;
    int column;
    std::string text;
    Route route;
};

struct Layout {
    std::vector<Text> texts;
    // Where the cursor stands while each pause waits, and at the end.
    Position pause_1;
    Position pause_2;
    Position end;
    // Rows that the console route brings up from below when the run starts
    // on the bottom row: each is scrolled in as a row of light cyan spaces.
    std::vector<int> scrolled_in;
};

// The run started at the left edge, Enter alone answering each pause.
Layout enter_at_each_pause(int columns);
// The same when pause 2 takes a character left over from pause 1's line:
// nothing is echoed there, and the rest comes one row higher.
Layout pause_2_takes_leftover(Layout layout);
// The same on 80 columns with standard input at its end: neither pause
// echoes anything, so write 5 goes on where write 4 ended.
Layout without_echo();

// Paints `text` from row and column in the colours of its route.
void paint(Screen& screen, int row, int column, std::string_view text, Route route);

// The screen after a run that started on row `start` (column 1) of a blank
// screen and did not scroll.
Screen from_row(const Layout& layout, int columns, int rows, int start);
// The screen after a run that started at the left edge of the bottom row,
// with `earlier` on the rows above it: everything moves up as the run
// scrolls.
Screen from_bottom(const Layout& layout, int columns, int rows, const std::vector<std::string>& earlier);

// Same characters and cursor, and the same colours wherever they can be
// seen: both colours of a glyph, the background of a blank.
testing::AssertionResult same_screen(const Screen& expected, const Screen& shown);

void PrintTo(const Screen& screen, std::ostream* out);

} // namespace newline_test::vterm
