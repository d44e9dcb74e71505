// Turns the effects of console output into bytes for a VT terminal
// (ECMA-48 controls), keeping track of the terminal's own cursor and
// rendition so that nothing is sent that changes nothing.
#pragma once

#include "console_core.h"

#include <optional>
#include <string>

namespace dos::console {

class VtEncoder final : public ScreenEffects {
public:
    // `terminal_cursor` is where the terminal's cursor stands now; the
    // terminal is taken to be in its default rendition.
    VtEncoder(Size screen, Position terminal_cursor);

    // With this set, every character is preceded by an explicit placement of
    // the cursor on its cell, as a character-at-a-time output path does.
    bool place_every_character = false;

    void put(Position at, unsigned char glyph, std::uint8_t attribute) override;
    void scroll_up(std::uint8_t attribute) override;

    // Ends a write: the terminal's cursor goes to `cursor` and its colours
    // are reset, leaving no pending wrap behind.
    void finish(Position cursor);

    // Hands over the bytes produced since the last call.
    std::string take();

private:
    void move_to(Position target);
    void place(Position target);
    void set_rendition(std::uint8_t attribute);

    std::string bytes_;
    Size screen_;
    Position cursor_;
    // The terminal has written its last column and defers the wrap
    // (the cursor stays in the last column until the next character).
    bool wrap_pending_ = false;
    std::optional<std::uint8_t> rendition_;
};

} // namespace dos::console
