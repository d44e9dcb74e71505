/*
 * Turns a screen into escape sequences that redraw it from nothing. painting() clears the
 * terminal, then gives each non-default cell its own position and colours, so no cell depends on
 * wrapping or on what an earlier one left set.
 */
#include "painter.h"

namespace newline_test::e2e {

namespace {

// The SGR parameters for a colour as screen.h numbers them: `base` is 30
// for a foreground, 40 for a background.
std::string colour(int value, int base)
{
    if (value == default_colour)
        return std::to_string(base + 9);
    // Examples for base 30: 1 gives 31, 9 gives 91, 200 gives 38;5;200, and 256 + 0xFF8000 gives
    // 38;2;255;128;0.
    if (value < 8)
        return std::to_string(base + value);
    if (value < 16)
        return std::to_string(base + 60 + value - 8);
    if (value < 256)
        return std::to_string(base + 8) + ";5;" + std::to_string(value);
    const int rgb = value - 256;
    return std::to_string(base + 8) + ";2;" + std::to_string(rgb >> 16 & 0xFF) + ";" +
           std::to_string(rgb >> 8 & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

std::string placed(Position p)
{
    return "\x1b[" + std::to_string(p.row) + ";" + std::to_string(p.column) + "H";
}

} // namespace

std::string painting(const Screen& screen)
{
    // Colours are reset before the erase, since a terminal may fill erased cells with the current
    // background.
    std::string bytes = "\x1b[m\x1b[H\x1b[2J";
    for (int row = 1; row <= screen.size.rows; ++row) {
        for (int column = 1; column <= screen.size.columns; ++column) {
            const Cell& cell = screen.at({column, row});
            if (cell == Cell{})
                continue;
            bytes += placed({column, row}) + "\x1b[0;" + colour(cell.foreground, 30) + ";" +
                     colour(cell.background, 40) + "m";
            // A glyph beyond ASCII is painted as a question mark.
            bytes += cell.glyph < 0x80 ? static_cast<char>(cell.glyph) : '?';
        }
    }
    return bytes + "\x1b[m" + placed(screen.cursor);
}

} // namespace newline_test::e2e
