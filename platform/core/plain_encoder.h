// The bytes that show console output where no control sequence may be sent.
#pragma once

#include "encoder.h"

namespace dos::console {

// Whether a terminal of the type that TERM names (null when unset) takes
// the controls that place the cursor and set colours. Only the names that
// promise nothing (none, empty, "dumb") are taken to mean a terminal without
// them; any other is taken to be a VT, described or not.
bool takes_controls(const char* term);

// A terminal that takes no controls but CR and LF, or a file: the cursor
// goes down by starting a new line, back by CR to the start of its row and
// forward by spaces, which blank what they pass over. Nothing is coloured.
class PlainEncoder final : public Encoder {
public:
    // `terminal_cursor` is where the terminal's cursor is taken to stand now.
    PlainEncoder(Size screen, Position terminal_cursor);

    void put(Position at, unsigned char glyph, std::uint8_t attribute) override;
    void scroll_up(std::uint8_t attribute) override;
    void end_write(Position cursor, std::uint8_t attribute) override;

private:
    void move_to(Position target);
    void new_lines(int count);

    Size screen_;
    // Past the last column after a character there: whether the terminal
    // wrapped by itself is unknown, and only a new line or CR is sure.
    Position cursor_;
};

} // namespace dos::console
