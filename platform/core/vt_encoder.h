// The bytes that show console output on a VT terminal, keeping track of
// the terminal's own cursor and rendition so that nothing is sent that
// changes nothing.
#pragma once

#include "colours.h"
#include "encoder.h"

#include <optional>
#include <string>
#include <vector>

namespace dos::console {

// A VT terminal (ECMA-48 controls).
class VtEncoder final : public Encoder {
public:
    // `terminal_cursor` is where the terminal's cursor stands now; the
    // terminal's rendition is not known.
    VtEncoder(Size screen, Position terminal_cursor, Colours colours = Colours::sixteen);

    // A write begins on a screen of `screen`, with the terminal's cursor at
    // `terminal_cursor`. What the encoder set of the rendition and of the
    // terminal's modes holds from one write to the next.
    void begin_write(Size screen, Position terminal_cursor);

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
    // background, and its cells that the write leaves blank are painted
    // with spaces in the attribute.
    bool back_colour_erase = false;

    void put(Position at, unsigned char glyph, std::uint8_t attribute) override;
    void scroll_up(std::uint8_t attribute) override;
    // Leaves no pending wrap behind, and the write's rendition in force
    // until the console's edge resets it before something else shows.
    void end_write(Position cursor, std::uint8_t attribute) override;
    void rendition_unknown() override;

    // Whether a rendition of the encoder's is in force on the terminal.
    bool rendition_in_force() const { return rendition_.has_value(); }
    // The terminal's own rendition was put back (the reset was sent).
    void rendition_reset();

private:
    void move_to(Position target);
    void move_absolute(Position target);
    void move_relative(Position target);
    int relative_length(Position target) const;
    void lines_down(int count);
    void counted_move(int count, char final_byte);
    void set_rendition(std::uint8_t attribute);
    void paint_unwritten_cells();

    Size screen_;
    Position cursor_;
    Colours colours_;
    // The terminal has written its last column and defers the wrap
    // (the cursor stays in the last column until the next character).
    bool wrap_pending_ = false;
    // The attribute in force, where the encoder set one.
    std::optional<std::uint8_t> rendition_;
    // Without one of the encoder's: whether the terminal's own is known to
    // be in force (the encoder or another ended its own), not another that
    // an earlier program left.
    bool own_rendition_known_ = false;
    // The terminal's line feed/new line mode is known to be reset.
    bool new_line_mode_reset_ = false;
    // Without bce: the bottom row that the last scroll brought in, and which
    // of its cells the write has not covered with text yet (painted once
    // the write leaves the row, so that no cell gets a space and then text).
    std::vector<bool> unwritten_;
    std::uint8_t unwritten_attribute_ = 0;
};

} // namespace dos::console
