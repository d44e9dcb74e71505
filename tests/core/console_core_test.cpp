/*
 * Checks how a console window moves its cursor, fills cells and scrolls, mostly from tables that
 * pair a start and a text with the state they must leave. Two behaviours are kept apart: write
 * reports its cells and scrolls to a ScreenEffects object, here a recorder that keeps them as
 * text, while follow_terminal gets no such object and is judged by the cursor alone. The last test
 * chains writes on one window, so each step starts from the cursor left by the one before.
 * Positions give the column first, then the row, both counted from 1.
 */
#include "console_core.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dos::console {
namespace {

using newline_test::cases::PrintTo;

// A window's rows as text, kept up to date from the effects of a write.
class RecordedScreen final : public ScreenEffects {
public:
    // Dots mark cells not yet touched. Rows brought in by scroll_up are spaces, so an expected row
    // tells the two apart.
    explicit RecordedScreen(Size size) : rows(size.rows, std::string(size.columns, '.')) {}

    void put(Position at, unsigned char glyph, std::uint8_t attribute) override
    {
        // Positions count from 1, the strings from 0. at() throws for a cell outside the window,
        // so a stray put fails the test.
        rows.at(at.row - 1).at(at.column - 1) = static_cast<char>(glyph);
        attributes.push_back(attribute);
    }

    void scroll_up(std::uint8_t attribute) override
    {
        rows.erase(rows.begin());
        rows.push_back(std::string(rows.front().size(), ' '));
        scroll_attributes.push_back(attribute);
    }

    std::vector<std::string> rows;
    std::vector<std::uint8_t> attributes;
    // One entry for each scroll, so the size is the number of scrolls.
    std::vector<std::uint8_t> scroll_attributes;
};

struct WriteCase {
    const char* name;
    Size size;
    Position start;
    std::string text;
    Position cursor;
    int scrolls;
    std::vector<std::string> rows;
};

class WindowWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(WindowWrite, LeavesCursorCellsAndScrolls)
{
    const WriteCase& c = GetParam();
    Window window{c.size, {}, 11};
    // A start may lie outside: {9, 9} in a window of 4 by 2 must act as {4, 2}, so "a" fills the
    // last column, wraps and scrolls.
    window.place_cursor(c.start);
    RecordedScreen screen(c.size);
    window.write(c.text, screen);

    EXPECT_EQ(window.cursor, c.cursor);
    EXPECT_EQ(static_cast<int>(screen.scroll_attributes.size()), c.scrolls);
    EXPECT_EQ(screen.rows, c.rows);
    for (const auto attribute : screen.attributes)
        EXPECT_EQ(attribute, 11);
    for (const auto attribute : screen.scroll_attributes)
        EXPECT_EQ(attribute, 11);
}

// A line feed keeps the column, and filling the last column wraps at once. In a window of 3 by 2
// from {2, 2}, "ab" fills columns 2 and 3, which scrolls without waiting for another character and
// leaves {1, 2}.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowWrite,
    testing::Values(
        WriteCase{"LfKeepsTheColumn", {6, 3}, {1, 1}, "ab\ncd", {5, 2}, 0, {"ab....", "..cd..", "......"}},
        WriteCase{"CrReturnsToTheLeftColumn", {6, 3}, {4, 2}, "ab\rc", {2, 2}, 0, {"......", "c..ab.", "......"}},
        WriteCase{"CrLfStartsTheNextRow", {6, 3}, {3, 1}, "a\r\nb", {2, 2}, 0, {"..a...", "b.....", "......"}},
        WriteCase{"LastColumnWrapsAtOnce", {4, 3}, {1, 1}, "abcd", {1, 2}, 0, {"abcd", "....", "...."}},
        WriteCase{"WrapThenText", {4, 3}, {3, 1}, "abcd", {3, 2}, 0, {"..ab", "cd..", "...."}},
        WriteCase{"LfInTheLastColumnAfterAWrap", {4, 3}, {1, 1}, "abcd\n", {1, 3}, 0, {"abcd", "....", "...."}},
        WriteCase{"LfOnTheBottomRowScrolls", {4, 3}, {2, 3}, "a\nb", {4, 3}, 1, {"....", ".a..", "  b "}},
        WriteCase{"WrapOnTheBottomRowScrollsAtOnce", {3, 2}, {2, 2}, "ab", {1, 2}, 1, {".ab", "   "}},
        WriteCase{"EveryLfOnTheBottomScrolls", {3, 3}, {1, 3}, "\n\n\n", {1, 3}, 3, {"   ", "   ", "   "}},
        WriteCase{"CursorOutsideIsBroughtIn", {4, 2}, {9, 9}, "a", {1, 2}, 1, {"...a", "    "}},
        WriteCase{"OneColumnWindow", {1, 2}, {1, 1}, "ab", {1, 2}, 1, {"b", " "}},
        WriteCase{"ControlBytesTakeOneCell", {4, 1}, {1, 1}, std::string("\x1b\t\x7f", 3), {4, 1}, 0, {"???."}}),
    newline_test::cases::by_name);

struct FollowCase {
    const char* name;
    Position start;
    std::string shown;
    Position cursor;
};

class FollowTerminal : public testing::TestWithParam<FollowCase> {};

// Where a terminal of 20 columns by 3 rows leaves its cursor after showing
// text by itself: its echo, standard output.
TEST_P(FollowTerminal, EndsWhereTheTerminalLeavesItsCursor)
{
    const FollowCase& c = GetParam();
    Window window{{20, 3}, {}, 11};
    window.place_cursor(c.start);
    window.follow_terminal(c.shown);
    EXPECT_EQ(window.cursor, c.cursor);
}

// Unlike write, a line feed here also returns to column 1, and the wrap waits for the next
// character: from {19, 1}, "ab" stays at {20, 1} and "abc" reaches {2, 2}. Tab stops lie at
// columns 9 and 17, so "\ta\t" goes 1, 9, 10, 17.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowTerminal,
    testing::Values(FollowCase{"CharactersAdvance", {2, 1}, "abc", {5, 1}},
                    FollowCase{"LastColumnWrapsWithTheNextCharacter", {19, 1}, "ab", {20, 1}},
                    FollowCase{"WrapThenCharacter", {19, 1}, "abc", {2, 2}},
                    FollowCase{"LfStartsTheNextRow", {4, 1}, "a\n", {1, 2}},
                    FollowCase{"BottomRowScrolls", {4, 3}, "\n\n", {1, 3}},
                    FollowCase{"CrReturns", {4, 2}, "a\r", {1, 2}},
                    FollowCase{"ControlCharactersMoveNothing", {2, 1}, std::string("\x01\x1b\x7f", 3), {2, 1}},
                    FollowCase{"CaretEchoIsTwoColumns", {2, 1}, "^A", {4, 1}},
                    FollowCase{"BackspaceMovesLeft", {3, 1}, "\b\b\b", {1, 1}},
                    FollowCase{"TabGoesToTheNextStop", {1, 1}, "\ta\t", {17, 1}},
                    FollowCase{"TabStopsAtTheLastColumn", {15, 2}, "\t\t", {20, 2}}),
    newline_test::cases::by_name);

// The console phase of the newline test on an 80-column window, answered at
// pause 1 with Enter alone, against the positions a user is told to expect.
TEST(WindowWrite, NewlineTestConsolePhase)
{
    struct Step {
        std::string text;
        Position after;
    };
    // The first text has 12 characters, so its two line feeds lead to {13, 3}; 46 more characters
    // and a line feed give {59, 4}.
    const Step steps[] = {
        {"Newline test\n\nThis should be 2 lines down and left justified\n", {59, 4}},
        {"\n\n", {59, 6}},
        {"Test #2", {66, 6}},
        {"\nMore text\n", {75, 8}},
        {"\n", {75, 9}}, // stands in for the echo of Enter, placed below
        {"CR/LF testing (forced newline)\r\n\r\n", {1, 11}},
        {"Should be 2 lines down and left justified", {42, 11}},
    };
    Window window{{80, 25}, {1, 1}, 11};
    RecordedScreen screen({80, 25});
    for (const Step& step : steps) {
        // Only a lone line feed counts as the echo; the "\n\n" step still goes through write.
        if (step.text == "\n") {
            // The echo starts a new row at the left, where write would keep column 75: {75, 8}
            // becomes {1, 9}.
            window.place_cursor({1, window.cursor.row + 1});
            continue;
        }
        window.write(step.text, screen);
        EXPECT_EQ(window.cursor, step.after) << step.text;
    }
    // Nothing scrolls in 25 rows, so rows[n] is still row n + 1, and each offset is the starting
    // column less 1.
    EXPECT_EQ(screen.rows[0].substr(0, 12), "Newline test");
    EXPECT_EQ(screen.rows[2].substr(12, 46), "This should be 2 lines down and left justified");
    EXPECT_EQ(screen.rows[5].substr(58, 7), "Test #2");
    EXPECT_EQ(screen.rows[6].substr(65, 9), "More text");
    EXPECT_EQ(screen.rows[8].substr(0, 30), "CR/LF testing (forced newline)");
    EXPECT_EQ(screen.rows[10].substr(0, 41), "Should be 2 lines down and left justified");
}

} // namespace
} // namespace dos::console
