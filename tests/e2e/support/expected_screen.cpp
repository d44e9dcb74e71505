/*
 * Turns tables of texts into the screen a finished run must leave, and reports how a shown screen
 * departs from it. A layout function gives the texts, with rows relative to the run's start; some
 * functions take such a layout and return an altered one. from_row or from_bottom then paints it
 * into a Screen, text after text, so a later text covers an earlier one, and same_screen compares
 * the cells. A Text starts with its row and then its column, while a Position is column first, so
 * the two kinds of braces in the tables read in opposite orders.
 */
#include "expected_screen.h"

#include "console_paths.h"

#include <sstream>
#include <stdexcept>
#include <string>

namespace newline_test::e2e {

namespace {

// Constant-initialised: suites build their layouts while they start up.
constexpr char this_should[] = "This should be 2 lines down and left justified";
// Has 41 characters, one more than a 40-column row holds: there the "d" wraps and the next text
// starts in column 2. this_should has 46, so from column 1 it leaves 6 for the second row.
constexpr char should_be[] = "Should be 2 lines down and left justified";
constexpr char cr_lf_testing[] = "CR/LF testing (forced newline)";

// Part of a text, from `from` on, at most `length` characters of it.
std::string part(std::string_view text, std::size_t from, std::size_t length = std::string_view::npos)
{
    // substr throws std::out_of_range when `from` lies past the end of the text, so a badly placed
    // cut fails instead of giving an empty text.
    return std::string(text.substr(from, length));
}

// A Text is in the console's ink unless told otherwise, so the tables mark only the texts in the
// terminal's own colours.
constexpr Ink plain = Ink::plain;

bool same_where_seen(const Cell& expected, const Cell& shown)
{
    if (expected.glyph != shown.glyph || expected.background != shown.background)
        return false;
    // The glyphs are equal by now, so testing one for a blank covers both. A light cyan space and
    // a default-coloured space, both on black, count as the same; two letters in those inks do
    // not.
    return expected.glyph == U' ' || expected.foreground == shown.foreground;
}

// A glyph from 0x80 up prints as '?', since the message gives each cell a single byte. A "T" in
// the terminal's own colours reads 'T' -1/-1.
std::string describe(const Cell& cell)
{
    std::ostringstream out;
    out << '\'' << (cell.glyph < 0x80 ? static_cast<char>(cell.glyph) : '?') << "' " << cell.foreground << '/'
        << cell.background;
    return out.str();
}

} // namespace

// Where only line feeds lie between two writes, the second starts in the column where the first
// ended. On 80 columns "Newline test" ends before column 13, the 46-character sentence before 59,
// "Test #2" before 66 and "More text" before 75, which is where pause 1 waits.
Layout enter_at_each_pause(int columns)
{
    switch (columns) {
    case 40:
        // From column 13 a row has room for 28 characters, so the sentence is cut there and its
        // other 18 put "Test #2" in column 19. Each of the four long sentences wraps once, which
        // makes the end row 25 instead of the 21 of 80 columns. Row 9 is absent from scrolled_in
        // because the echo of Enter on row 8 brings it up.
        return {{
                    {0, 1, "Newline test"},
                    {2, 13, part(this_should, 0, 28)},
                    {3, 1, part(this_should, 28)},
                    {6, 19, "Test #2"},
                    {7, 26, "More text"},
                    {9, 1, cr_lf_testing},
                    {11, 1, part(should_be, 0, 40)},
                    {12, 1, "d"},
                    {12, 2, "Printf test", plain},
                    {14, 1, part(this_should, 0, 40), plain},
                    {15, 1, part(this_should, 40), plain},
                    {18, 1, "Test #2", plain},
                    {19, 1, "More text", plain},
                    {21, 1, cr_lf_testing, plain},
                    {23, 1, part(should_be, 0, 40), plain},
                    {24, 1, "d", plain},
                },
                {35, 8},
                {1, 20},
                {1, 25},
                {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}};
    case 80:
        return {{
                    {0, 1, "Newline test"},
                    {2, 13, this_should},
                    {5, 59, "Test #2"},
                    {6, 66, "More text"},
                    {8, 1, cr_lf_testing},
                    {10, 1, should_be},
                    {10, 42, "Printf test", plain},
                    {12, 1, this_should, plain},
                    {15, 1, "Test #2", plain},
                    {16, 1, "More text", plain},
                    {18, 1, cr_lf_testing, plain},
                    {20, 1, should_be, plain},
                },
                {75, 7},
                {1, 17},
                {1, 21},
                // Row 8 is the echo's, in the terminal's colours.
                {1, 2, 3, 4, 5, 6, 7, 9, 10}};
    }
    // Wraps are written into the tables and not computed, so a width without a table of its own
    // cannot be served.
    throw std::invalid_argument("no layout of the run for " + std::to_string(columns) + " columns");
}

Layout after_prompt(int columns)
{
    if (columns == 40) {
        // The prompt moves the sentence to column 15, where only 26 characters fit, so "down" is
        // split and the remaining 20 put "Test #2" in column 21. From row 9 on, the texts match
        // enter_at_each_pause(40). scrolled_in stays empty, so from_bottom paints no light cyan
        // rows for this layout.
        return Layout{
            .texts =
                {
                    {0, 1, "$ ", Ink::plain},
                    {0, 3, "Newline test"},
                    {2, 15, "This should be 2 lines dow"},
                    {3, 1, "n and left justified"},
                    {6, 21, "Test #2"},
                    {7, 28, "More text"},
                    {9, 1, "CR/LF testing (forced newline)"},
                    {11, 1, "Should be 2 lines down and left justifie"},
                    {12, 1, "d"},
                    {12, 2, "Printf test", Ink::plain},
                    {14, 1, "This should be 2 lines down and left jus", Ink::plain},
                    {15, 1, "tified", Ink::plain},
                    {18, 1, "Test #2", Ink::plain},
                    {19, 1, "More text", Ink::plain},
                    {21, 1, "CR/LF testing (forced newline)", Ink::plain},
                    {23, 1, "Should be 2 lines down and left justifie", Ink::plain},
                    {24, 1, "d", Ink::plain},
                },
            .pause_1 = {37, 8},
            .pause_2 = {1, 20},
            .end = {1, 25},
        };
    }
    if (columns != 80)
        throw std::invalid_argument("no layout of the run after a prompt for " + std::to_string(columns) + " columns");
    return Layout{
        .texts =
            {
                {0, 1, "$ ", Ink::plain},
                {0, 3, "Newline test"},
                {2, 15, "This should be 2 lines down and left justified"},
                {5, 61, "Test #2"},
                {6, 68, "More text"},
                {8, 1, "CR/LF testing (forced newline)"},
                {10, 1, "Should be 2 lines down and left justified"},
                {10, 42, "Printf test", Ink::plain},
                {12, 1, "This should be 2 lines down and left justified", Ink::plain},
                {15, 1, "Test #2", Ink::plain},
                {16, 1, "More text", Ink::plain},
                {18, 1, "CR/LF testing (forced newline)", Ink::plain},
                {20, 1, "Should be 2 lines down and left justified", Ink::plain},
            },
        .pause_1 = {77, 7},
        .pause_2 = {1, 17},
        .end = {1, 21},
    };
}

Layout after_prompt_miscounted_40(int columns_short)
{
    // Checked before the conversion to std::size_t below, which would turn a negative number into
    // a huge length.
    if (columns_short != 1 && columns_short != 2)
        throw std::invalid_argument("no layout of a prompt miscounted by " + std::to_string(columns_short) + " columns");
    // The sentence's first row ends where the terminal wraps it, after "dow".
    constexpr std::size_t first_row = 26;
    const auto short_by = static_cast<std::size_t>(columns_short);
    // With `columns_short` 1, row 3 holds just "n" and row 4 the last 19 characters, so "Test #2"
    // starts in column 20; with 2, row 4 holds 18 and it starts in column 19. The extra row puts
    // all that follows one row lower than in after_prompt(40).
    return Layout{
        .texts =
            {
                {0, 1, "$ ", Ink::plain},
                {0, 3, "Newline test"},
                {2, 15, part(this_should, 0, first_row)},
                {3, 1, part(this_should, first_row, short_by)},
                {4, 1, part(this_should, first_row + short_by)},
                {7, 21 - columns_short, "Test #2"},
                {8, 28 - columns_short, "More text"},
                {10, 1, cr_lf_testing},
                {12, 1, part(should_be, 0, 40)},
                {13, 1, "d"},
                {13, 2, "Printf test", Ink::plain},
                {15, 1, part(this_should, 0, 40), Ink::plain},
                {16, 1, part(this_should, 40), Ink::plain},
                {19, 1, "Test #2", Ink::plain},
                {20, 1, "More text", Ink::plain},
                {22, 1, cr_lf_testing, Ink::plain},
                {24, 1, part(should_be, 0, 40), Ink::plain},
                {25, 1, "d", Ink::plain},
            },
        .pause_1 = {37 - columns_short, 9},
        .pause_2 = {1, 21},
        .end = {1, 26},
    };
}

// Works on its own copy of the layout and leaves the pause positions as they were. For the
// 80-column layout, rows 18 and 20 become 17 and 19 and the end moves from row 21 to 20.
Layout pause_2_takes_leftover(Layout layout)
{
    for (Text& t : layout.texts) {
        if (t.row > layout.pause_2.row)
            --t.row;
    }
    --layout.end.row;
    return layout;
}

Layout echoed_at_pause_1(Layout layout, std::string echo)
{
    // Added last, so it is painted over whatever the layout already has there. Being plain, it is
    // dropped again if console_route_only is applied afterwards.
    layout.texts.push_back({layout.pause_1.row, layout.pause_1.column, std::move(echo), plain});
    return layout;
}

// `end` also settles the height of the texts in from_bottom, which counts the starting row back
// from it. scrolled_in is kept, so the console's blank rows are still painted.
Layout console_route_only(Layout layout, Position end)
{
    std::erase_if(layout.texts, [](const Text& t) { return t.ink != Ink::console; });
    layout.end = end;
    return layout;
}

Layout without_echo()
{
    // "More text" ends before column 75, so six cells remain for "CR/LF " and the rest wraps to
    // row 8. No echo takes a row of its own, which is why scrolled_in runs from 1 to 10 without a
    // gap. After pause 2 the texts start on row 17, the row where it waited.
    return {{
                {0, 1, "Newline test"},
                {2, 13, this_should},
                {5, 59, "Test #2"},
                {6, 66, "More text"},
                {7, 75, "CR/LF "},
                {8, 1, "testing (forced newline)"},
                {10, 1, should_be},
                {10, 42, "Printf test", plain},
                {12, 1, this_should, plain},
                {15, 1, "Test #2", plain},
                {16, 1, "More text", plain},
                {17, 1, cr_lf_testing, plain},
                {19, 1, should_be, plain},
            },
            {75, 7},
            {1, 17},
            {1, 20},
            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
}

// Each byte fills one cell and the column only counts up, so the text must be ASCII and fit on its
// row; a wrap has to be split into two texts beforehand.
void paint(Screen& screen, int row, int column, std::string_view text, Ink ink)
{
    for (const char c : text) {
        Cell& cell = screen.at({column++, row});
        // Going through unsigned char keeps a byte from 0x80 up from turning negative where char
        // is signed.
        cell.glyph = static_cast<unsigned char>(c);
        cell.foreground = ink == Ink::console ? light_cyan : default_colour;
        cell.background = ink == Ink::console ? black : default_colour;
    }
}

// Row 0 of the layout lands on `start` itself: with a start of 1 and an end on row 21, the cursor
// finishes on row 22. The screen needs at least that many rows.
Screen from_row(const Layout& layout, Size size, int start)
{
    Screen screen(size);
    for (const Text& t : layout.texts)
        paint(screen, start + t.row, t.column, t.text, t.ink);
    screen.cursor = {layout.end.column, start + layout.end.row};
    return screen;
}

Screen from_bottom(const Layout& layout, Size size, const std::vector<std::string>& earlier)
{
    // The run ends on the bottom row, every row it went down having scrolled;
    // what went above the top is gone.
    const int start = size.rows - layout.end.row;
    Screen screen(size);
    const auto paint_shown = [&](int row, int column, std::string_view text, Ink ink) {
        if (row >= 1)
            paint(screen, row, column, text, ink);
    };
    // earlier[i] stood on row i + 1 and has moved up by layout.end.row rows. With an end on row
    // 21, earlier[20] comes to row 0 and is dropped, while earlier[21] is now the top row.
    for (std::size_t i = 0; i < earlier.size(); ++i)
        paint_shown(static_cast<int>(i) + 1 + start - size.rows, 1, earlier[i], plain);
    // Painted before the texts, as these full rows of spaces would otherwise wipe them out. Their
    // black background is what same_screen checks in the blank cells.
    for (const int row : layout.scrolled_in)
        paint_shown(start + row, 1, std::string(static_cast<std::size_t>(size.columns), ' '), Ink::console);
    for (const Text& t : layout.texts)
        paint_shown(start + t.row, t.column, t.text, t.ink);
    screen.cursor = {layout.end.column, size.rows};
    return screen;
}

Screen from_start(const Layout& layout, Size size, int start)
{
    // A start on any other row must leave layout.end.row rows below it, since from_row does not
    // scroll.
    return start == size.rows ? from_bottom(layout, size, {}) : from_row(layout, size, start);
}

testing::AssertionResult same_screen(const Screen& expected, const Screen& shown)
{
    // Has to come first: the loops take their bounds from the expected screen and use them to
    // index both.
    if (expected.size != shown.size)
        return testing::AssertionFailure() << "the screens differ in size";
    std::ostringstream differences;
    int count = 0;
    if (expected.cursor != shown.cursor) {
        ++count;
        differences << "  cursor: expected column " << expected.cursor.column << " row " << expected.cursor.row
                    << ", shown column " << shown.cursor.column << " row " << shown.cursor.row << '\n';
    }
    for (int row = 1; row <= expected.size.rows; ++row) {
        for (int column = 1; column <= expected.size.columns; ++column) {
            const Cell& e = expected.at({column, row});
            const Cell& s = shown.at({column, row});
            // The count rises for every differing cell but only the first 20 differences are
            // listed, so a broken screen gives a short message with the true total. A wrong cursor
            // uses up one of the 20.
            if (!same_where_seen(e, s) && ++count <= 20)
                differences << "  row " << row << " column " << column << ": expected " << describe(e) << ", shown "
                            << describe(s) << '\n';
        }
    }
    if (count == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << count
                                       << " differences (colours as foreground/background, -1 the terminal's own)\n"
                                       << differences.str() << "expected:" << expected << "shown:" << shown;
}

void expect_alike_on_both_paths(const Screen& expected,
                                const std::function<void(const std::vector<std::string>&, Screen&)>& run_on_path)
{
    std::vector<Screen> finished;
    console_paths::on_both([&](const std::vector<std::string>& arguments) {
        // The reference is good only until the next emplace_back, which may move the screens, so
        // `run_on_path` must not keep it.
        run_on_path(arguments, finished.emplace_back());
        // After a fatal failure the run may have left its screen unfilled, and comparing it would
        // only bury the real cause.
        if (!testing::Test::HasFatalFailure()) {
            EXPECT_TRUE(same_screen(expected, finished.back()));
        }
    });
    // Guards the two indexes below. EXPECT_EQ is stricter than same_screen: between the paths even
    // the foreground of a blank must agree.
    if (finished.size() == console_paths::both.size()) {
        EXPECT_EQ(finished[0], finished[1]);
    }
}

} // namespace newline_test::e2e
