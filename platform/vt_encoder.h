// The bytes that show console output on a VT terminal, keeping track of
// the terminal's own cursor and rendition so that nothing is sent that
// changes nothing.
#pragma once

#include "colours.h"
#include "encoder.h"

#include <optional>
#include <string>

namespace dos::console {

// A VT terminal (ECMA-48 controls).
class VtEncoder final : public Encoder {
public:
    // `terminal_cursor` is where the terminal's cursor stands now; the
    // terminal is taken to be in its default rendition.
    VtEncoder(Size screen, Position terminal_cursor, Colours colours = Colours::sixteen);

    // Whether the terminal's cursor is known to stand at `terminal_cursor`.
    // Where it is not (a terminal that never answered the question), the
    // cursor is only moved relative to where it stands, so that the text
    // goes on from there, and no character is placed absolutely. Any move
    // down may then scroll: it goes in the write's rendition, so that a
    // terminal with bce fills a row it brings in as a scroll must.
    bool cursor_known = true;

    // Whether the terminal fills a row that it scrolls in with the
    // background in force (terminfo's bce), as a PC fills it with the
    // attribute. Then the rendition is set before the scroll and nothing
    // more is needed; without it the new row comes in the terminal's own
    // background, and is painted with spaces in the attribute.
    bool back_colour_erase = false;

    void put(Position at, unsigned char glyph, std::uint8_t attribute) override;
    void scroll_up(std::uint8_t attribute) override;
    // Leaves no pending wrap behind.
    void end_write(Position cursor, std::uint8_t attribute) override;
    void rendition_lost() override { rendition_.reset(); }

private:
    void move_to(Position target);
    void place(Position target);
    void jump(Position target);
    void step(Position target);
    void move_by(int distance, char forward, char back);
    void set_rendition(std::uint8_t attribute);
    void paint_bottom_row(std::uint8_t attribute);

    Size screen_;
    Position cursor_;
    Colours colours_;
    // The terminal has written its last column and defers the wrap
    // (the cursor stays in the last column until the next character).
    bool wrap_pending_ = false;
    std::optional<std::uint8_t> rendition_;
};

} // namespace dos::console
