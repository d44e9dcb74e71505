// The four candidate moves down (LF, VT, FF and IND), each written on a
// terminal with the tty's output processing off: a letter on the row above
// the bottom one, the move, a letter, the move again on the bottom row and a
// letter. What the screen then shows tells whether the move went one row
// down in the same column, and what it did on the bottom row.
#pragma once

#include "screen.h"

#include <string>
#include <string_view>

namespace newline_test::e2e::move_down {

struct Candidate {
    const char* name;
    std::string_view bytes;
};

inline constexpr Candidate lf{"Lf", "\n"};
inline constexpr Candidate vt{"Vt", "\v"};
inline constexpr Candidate ff{"Ff", "\f"};
inline constexpr Candidate ind{"Ind", "\033D"};

// What a move does, above the bottom row and on it.
enum class Outcome {
    // One row down in the same column, and on the bottom row the rest of
    // the screen up one row, the cursor in the same column.
    scrolls,
    // One row down in the same column; on the bottom row the cursor stays
    // where it is, and nothing scrolls.
    stays_on_bottom_row,
    // Nothing: the cursor stays where it is, above the bottom row and on it.
    ignored,
};

inline const char* outcome_name(Outcome outcome)
{
    constexpr const char* names[] = {"Scrolls", "StaysOnBottomRow", "Ignored"};
    return names[static_cast<int>(outcome)];
}

// A screen small enough to read at once; its bottom right cell stays blank.
inline constexpr Size size{40, 5};

// The bytes: "T" at the top left, "A" at the left edge of the row above
// the bottom one, the move, "B", the move, "C".
inline std::string bytes(const Candidate& move)
{
    const std::string m(move.bytes);
    return "\033[H\033[2JT\033[" + std::to_string(size.rows - 1) + ";1HA" + m + "B" + m + "C";
}

// The shell command line that writes them with output processing off.
inline std::string script(const Candidate& move)
{
    std::string octal;
    for (const char c : bytes(move)) {
        const auto byte = static_cast<unsigned char>(c);
        octal += '\\';
        for (const int shift : {6, 3, 0})
            octal += static_cast<char>('0' + ((byte >> shift) & 7));
    }
    return "stty -opost && printf '" + octal + "'";
}

// What the screen shows after script() for a move of that outcome.
inline Screen expected(Outcome outcome)
{
    Screen screen(size);
    const int bottom = size.rows;
    switch (outcome) {
    case Outcome::scrolls:
        screen.at({1, bottom - 2}).glyph = U'A';
        screen.at({2, bottom - 1}).glyph = U'B';
        screen.at({3, bottom}).glyph = U'C';
        screen.cursor = {4, bottom};
        break;
    case Outcome::stays_on_bottom_row:
        screen.at({1, 1}).glyph = U'T';
        screen.at({1, bottom - 1}).glyph = U'A';
        screen.at({2, bottom}).glyph = U'B';
        screen.at({3, bottom}).glyph = U'C';
        screen.cursor = {4, bottom};
        break;
    case Outcome::ignored:
        screen.at({1, 1}).glyph = U'T';
        screen.at({1, bottom - 1}).glyph = U'A';
        screen.at({2, bottom - 1}).glyph = U'B';
        screen.at({3, bottom - 1}).glyph = U'C';
        screen.cursor = {4, bottom - 1};
        break;
    }
    return screen;
}

} // namespace newline_test::e2e::move_down
