/*
 * Stores a terminal screen as one row-major vector of cells, searches it as text and prints it for
 * test messages. Everything goes through at(), which turns positions counted from 1 into an index,
 * and the searches build on row_text(), which gives one byte per cell so that a string index maps
 * straight back to a column. Text that wraps from one row to the next is therefore not found.
 */
#include "screen.h"

#include <algorithm>
#include <ostream>

namespace newline_test::e2e {

namespace {

char colour_mark(const Cell& cell)
{
    if (cell.foreground == default_colour && cell.background == default_colour)
        return ' ';
    // Comes before the blank test, so a space in light cyan on black is marked 'c', not 'k'.
    if (cell.foreground == light_cyan && cell.background == black)
        return 'c';
    if (cell.glyph == U' ' && cell.background == black)
        return 'k';
    return '?';
}

} // namespace

void PrintTo(Size size, std::ostream* out)
{
    *out << size.columns << "x" << size.rows;
}

Screen::Screen(Size blank_size)
    : size(blank_size), cells(static_cast<std::size_t>(blank_size.columns * blank_size.rows))
{
}

const Cell& Screen::at(Position p) const
{
    // On 80 columns, column 3 of row 2 is index 1 * 80 + 2 = 82. Only the index is checked, by
    // vector::at, so the column must lie within the row: column 81 of row 1 would give the first
    // cell of row 2.
    return cells.at(static_cast<std::size_t>((p.row - 1) * size.columns + (p.column - 1)));
}

Cell& Screen::at(Position p)
{
    return cells.at(static_cast<std::size_t>((p.row - 1) * size.columns + (p.column - 1)));
}

std::string Screen::row_text(int row) const
{
    if (row < 1 || row > size.rows)
        return {};
    std::string text;
    for (int column = 1; column <= size.columns; ++column) {
        const char32_t g = at({column, row}).glyph;
        text += g < 0x80 ? static_cast<char>(g) : '?';
    }
    // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, leaving an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::optional<Position> Screen::find_first(std::string_view text) const
{
    for (int row = 1; row <= size.rows; ++row) {
        // Trailing blanks are already cut from the row, so a text ending in spaces matches only
        // where something follows them.
        if (const auto column = row_text(row).find(text); column != std::string::npos)
            return Position{static_cast<int>(column) + 1, row};
    }
    return std::nullopt;
}

std::optional<Position> Screen::find_last(std::string_view text) const
{
    // Goes from the bottom up and uses rfind, so the rightmost match in the lowest matching row
    // wins.
    for (int row = size.rows; row >= 1; --row) {
        if (const auto column = row_text(row).rfind(text); column != std::string::npos)
            return Position{static_cast<int>(column) + 1, row};
    }
    return std::nullopt;
}

std::optional<int> Screen::find_row(std::string_view text, int from) const
{
    for (int row = std::max(from, 1); row <= size.rows; ++row) {
        // The whole row must match, so an empty text finds the first blank row.
        if (row_text(row) == text)
            return row;
    }
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, const Screen& screen)
{
    const auto width = static_cast<std::size_t>(screen.size.columns);
    out << "\n    +" << std::string(width, '-') << "+  cursor column " << screen.cursor.column << " row "
        << screen.cursor.row << '\n';
    for (int row = 1; row <= screen.size.rows; ++row) {
        std::string text = screen.row_text(row);
        // Pads the trimmed text back to full width so that the right border lines up.
        text.resize(width, ' ');
        std::string marks;
        for (int column = 1; column <= screen.size.columns; ++column)
            marks += colour_mark(screen.at({column, row}));
        // Up to row 99 the prefix is five characters wide, matching the five spaces before the
        // marks, so each mark stands under its cell.
        out << (row < 10 ? "  " : " ") << row << " |" << text << "|\n";
        if (marks.find_first_not_of(' ') != std::string::npos)
            out << "     " << marks << '\n';
    }
    return out;
}

void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << screen;
}

} // namespace newline_test::e2e
