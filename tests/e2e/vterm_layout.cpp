/*
 * Builds the screens a run should leave and compares them with what the emulator shows. A layout
 * lists texts by row, counted from the row the run starts on; from_row sets it on a blank screen,
 * while from_bottom shifts it up by the rows scrolled. Both colour cells through paint, and
 * same_screen then walks the two screens together and prints them with PrintTo when they differ.
 * Wrapping is worked out by hand, so a change to a text's length moves the positions after it.
 */
#include "vterm_layout.h"

#include <ostream>
#include <sstream>

namespace newline_test::vterm {

namespace {

constexpr Route console = Route::console;
constexpr Route standard = Route::standard;

const std::string this_should = "This should be 2 lines down and left justified";
const std::string should_be = "Should be 2 lines down and left justified";
const std::string cr_lf_testing = "CR/LF testing (forced newline)";

// One letter per cell for the printed colour rows. A blank on black counts as 'c' whatever its
// foreground, since that colour cannot be seen there; a visible glyph on black in another colour
// gives 'k'.
char colour_mark(const Cell& cell)
{
    if (cell.foreground == default_colour && cell.background == default_colour)
        return '.';
    if (cell.background == black)
        return cell.foreground == light_cyan || cell.glyph == U' ' ? 'c' : 'k';
    return '?';
}

bool same_where_seen(const Cell& expected, const Cell& shown)
{
    if (expected.glyph != shown.glyph || expected.background != shown.background)
        return false;
    return expected.glyph == U' ' || expected.foreground == shown.foreground;
}

} // namespace

// Widths other than 40 get the 80-column layout.
Layout enter_at_each_pause(int columns)
{
    if (columns == 40) {
        // The 46-character sentence starts in column 13, so 28 characters fill the row to column
        // 40 and the other 18 end in column 18, which puts "Test #2" in column 19. The
        // 41-character sentence leaves its "d" on the next row, so "Printf test" follows in column
        // 2.
        return {{
                    {0, 1, "Newline test", console},
                    {2, 13, this_should.substr(0, 28), console},
                    {3, 1, this_should.substr(28), console},
                    {6, 19, "Test #2", console},
                    {7, 26, "More text", console},
                    {9, 1, cr_lf_testing, console},
                    {11, 1, should_be.substr(0, 40), console},
                    {12, 1, "d", console},
                    {12, 2, "Printf test", standard},
                    {14, 1, this_should.substr(0, 40), standard},
                    {15, 1, this_should.substr(40), standard},
                    {18, 1, "Test #2", standard},
                    {19, 1, "More text", standard},
                    {21, 1, cr_lf_testing, standard},
                    {23, 1, should_be.substr(0, 40), standard},
                    {24, 1, "d", standard},
                },
                {35, 8},
                {1, 20},
                {1, 25},
                {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}};
    }
    // Nothing wraps here: 13 + 46 gives column 59, seven more give 66, and nine more give 75,
    // where pause 1 waits on row 7. Row 8 is absent from the scrolled-in rows because the echo of
    // Enter brings it up, not the console route.
    return {{
                {0, 1, "Newline test", console},
                {2, 13, this_should, console},
                {5, 59, "Test #2", console},
                {6, 66, "More text", console},
                {8, 1, cr_lf_testing, console},
                {10, 1, should_be, console},
                {10, 42, "Printf test", standard},
                {12, 1, this_should, standard},
                {15, 1, "Test #2", standard},
                {16, 1, "More text", standard},
                {18, 1, cr_lf_testing, standard},
                {20, 1, should_be, standard},
            },
            {75, 7},
            {1, 17},
            {1, 21},
            {1, 2, 3, 4, 5, 6, 7, 9, 10}};
}

// On 80 columns pause 2 waits on row 17, so the texts on rows 18 and 20 move to 17 and 19 and the
// end goes from row 21 to 20. Rows at or above the pause stay, as do the scrolled-in rows.
Layout pause_2_takes_leftover(Layout layout)
{
    for (Text& t : layout.texts) {
        if (t.row > layout.pause_2.row)
            --t.row;
    }
    --layout.end.row;
    return layout;
}

Layout without_echo()
{
    // With no echo after pause 1, writing resumes in column 75: the six characters of "CR/LF "
    // fill the row and the rest wraps to row 8. That row is now scrolled in by the console route,
    // so it joins the list.
    return {{
                {0, 1, "Newline test", console},
                {2, 13, this_should, console},
                {5, 59, "Test #2", console},
                {6, 66, "More text", console},
                {7, 75, "CR/LF ", console},
                {8, 1, "testing (forced newline)", console},
                {10, 1, should_be, console},
                {10, 42, "Printf test", standard},
                {12, 1, this_should, standard},
                {15, 1, "Test #2", standard},
                {16, 1, "More text", standard},
                {17, 1, cr_lf_testing, standard},
                {19, 1, should_be, standard},
            },
            {75, 7},
            {1, 17},
            {1, 20},
            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
}

void paint(Screen& screen, int row, int column, std::string_view text, Route route)
{
    for (const char c : text) {
        Cell& cell = screen.at(row, column++);
        // Through unsigned char, so that a byte above 0x7F does not turn into a huge code point
        // where char is signed.
        cell.glyph = static_cast<unsigned char>(c);
        cell.foreground = route == console ? light_cyan : default_colour;
        cell.background = route == console ? black : default_colour;
    }
}

// The texts must fit below `start`: a cell past the last one makes Screen::at throw.
Screen from_row(const Layout& layout, int columns, int rows, int start)
{
    Screen screen(columns, rows);
    for (const Text& t : layout.texts)
        paint(screen, start + t.row, t.column, t.text, t.route);
    screen.cursor = {layout.end.column, start + layout.end.row};
    return screen;
}

Screen from_bottom(const Layout& layout, int columns, int rows, const std::vector<std::string>& earlier)
{
    // The run ends on the bottom row, every row it went down having scrolled;
    // what went above the top is gone.
    const int start = rows - layout.end.row;
    Screen screen(columns, rows);
    const auto paint_shown = [&](int row, int column, std::string_view text, Route route) {
        if (row >= 1)
            paint(screen, row, column, text, route);
    };
    // Earlier line i stood on row i + 1 and moves up by as much as the run scrolled. With 25 rows
    // and an end on row 21, start is 4 and the shift is 21, so index 21 lands on row 1 and lower
    // ones are dropped.
    for (std::size_t i = 0; i < earlier.size(); ++i)
        paint_shown(static_cast<int>(i) + 1 + start - rows, 1, earlier[i], Route::standard);
    // Before the texts, which overwrite parts of these coloured rows; painted afterwards, the
    // spaces would wipe them out.
    for (const int row : layout.scrolled_in)
        paint_shown(start + row, 1, std::string(static_cast<std::size_t>(columns), ' '), Route::console);
    for (const Text& t : layout.texts)
        paint_shown(start + t.row, t.column, t.text, t.route);
    screen.cursor = {layout.end.column, rows};
    return screen;
}

testing::AssertionResult same_screen(const Screen& expected, const Screen& shown)
{
    // Checked first because the loops index both screens by the expected size.
    if (expected.columns != shown.columns || expected.rows != shown.rows)
        return testing::AssertionFailure() << "the screens differ in size";
    std::ostringstream differences;
    int count = 0;
    for (int row = 1; row <= expected.rows; ++row) {
        for (int column = 1; column <= expected.columns; ++column) {
            const Cell& e = expected.at(row, column);
            const Cell& s = shown.at(row, column);
            if (same_where_seen(e, s))
                continue;
            // Only the first ten differing cells are spelled out, but all are counted.
            if (++count <= 10) {
                differences << "  row " << row << " column " << column << ": expected '"
                            << static_cast<char>(e.glyph) << "' " << e.foreground << '/' << e.background
                            << ", shown '" << static_cast<char>(s.glyph < 0x80 ? s.glyph : '?') << "' "
                            << s.foreground << '/' << s.background << '\n';
            }
        }
    }
    if (expected.cursor != shown.cursor) {
        ++count;
        differences << "  cursor: expected row " << expected.cursor.row << " column " << expected.cursor.column
                    << ", shown row " << shown.cursor.row << " column " << shown.cursor.column << '\n';
    }
    if (count == 0)
        return testing::AssertionSuccess();
    std::ostringstream message;
    message << count << " differences (colours as foreground/background, -1 the terminal's own)\n"
            << differences.str() << "expected:\n";
    PrintTo(expected, &message);
    message << "shown:\n";
    PrintTo(shown, &message);
    return testing::AssertionFailure() << message.str();
}

// GoogleTest finds this by its name and argument type when it prints a Screen. The row of colour
// marks is left out where each cell has the terminal's own colours.
void PrintTo(const Screen& screen, std::ostream* out)
{
    for (int row = 1; row <= screen.rows; ++row) {
        *out << (row < 10 ? " " : "") << row << " |" << screen.row_text(row) << "|\n";
        std::string marks;
        for (int column = 1; column <= screen.columns; ++column)
            marks += colour_mark(screen.at(row, column));
        if (marks.find_first_not_of('.') != std::string::npos)
            *out << "   |" << marks << "|\n";
    }
    *out << "cursor at row " << screen.cursor.row << " column " << screen.cursor.column << '\n';
}

} // namespace newline_test::vterm
