// A terminal's screen as an emulator holds it: characters, colours and the
// cursor, cell by cell.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace newline_test::e2e {

// Colours are palette numbers 0 to 255 (the bright ones of SGR 90-97 and
// 100-107 are 8 to 15), 256 plus 0xRRGGBB for direct colour, or default.
inline constexpr int default_colour = -1;
inline constexpr int black = 0;
// The console route's attribute 11 as a terminal shows it.
inline constexpr int light_cyan = 14;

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

// Shown as columns x rows ("40x20").
void PrintTo(Size size, std::ostream* out);

struct Screen {
    Size size;
    std::vector<Cell> cells; // row after row
    Position cursor;

    Screen() = default;
    explicit Screen(Size blank_size);

    const Cell& at(Position p) const;
    Cell& at(Position p);
    // The row's characters, non-ASCII ones shown as '?', trailing blanks
    // left out; empty for a row that is not on the screen.
    std::string row_text(int row) const;
    // Where the text first stands within a row, or last, scanning top to bottom.
    std::optional<Position> find_first(std::string_view text) const;
    std::optional<Position> find_last(std::string_view text) const;
    // The first row from `from` on whose text is `text`.
    std::optional<int> find_row(std::string_view text, int from = 1) const;

    friend bool operator==(const Screen&, const Screen&) = default;
};

// Rows as text; below every row with colour in it, a line of colour marks:
// 'c' light cyan on black, 'k' black background, '?' any other colour.
std::ostream& operator<<(std::ostream& out, const Screen& screen);
void PrintTo(const Screen& screen, std::ostream* out);

} // namespace newline_test::e2e
