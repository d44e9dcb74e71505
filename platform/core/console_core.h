// The text window of the console library: cursor, size and attribute, and
// what a piece of console output does to them. Nothing here touches a
// terminal; the effects on the screen are reported to a ScreenEffects.
#pragma once

#include <cstdint>
#include <string_view>

namespace dos::console {

// A cell of the window, counted from 1 at its top-left corner.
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

// Receives, in order, what console output does to the screen.
class ScreenEffects {
public:
    // One character cell takes a glyph in an attribute.
    virtual void put(Position at, unsigned char glyph, std::uint8_t attribute) = 0;
    // The window's rows move up by one; the bottom row becomes spaces in the attribute.
    virtual void scroll_up(std::uint8_t attribute) = 0;

protected:
    ~ScreenEffects() = default;
};

// Printable ASCII: a byte that a terminal shows as itself, in one cell.
bool is_printable(unsigned char byte);

// The glyph shown for a byte of console output: printable ASCII as itself,
// anything a terminal could take as a control as '?', so that every byte
// fills exactly one cell and nothing reaches the terminal raw.
unsigned char glyph_for(unsigned char byte);

struct Window {
    Size size;
    Position cursor;
    std::uint8_t attribute = 7;

    // Puts the cursor at `at`, brought inside the window where it lies outside.
    void place_cursor(Position at);

    // Applies console output: LF moves down keeping the column, CR returns to
    // the left column, a character in the last column wraps at once, and a
    // move down from the bottom row scrolls the window.
    void write(std::string_view text, ScreenEffects& effects);

    // Moves the cursor as the terminal moves its own when it shows `shown`
    // by itself (standard output, the echo of typed keys): a character
    // advances it and wraps only when the next one comes, LF goes to the
    // left column of the next row, CR to the left column, BS one column
    // left, a tab to the next of the stops every 8 columns, other control
    // characters nowhere, and the bottom row scrolls.
    void follow_terminal(std::string_view shown);

private:
    void move_down(ScreenEffects& effects);
};

} // namespace dos::console
