// How a PC text attribute is shown on a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos::console {

// What the terminal is given of an attribute's colours: nothing, the 16
// colours that every colour terminal has (in whatever shades its theme
// gives them), or the PC's own shades as direct colour.
enum class Colours { none, sixteen, direct };

// The colours for a terminal whose environment holds these values of
// COLORTERM and NO_COLOR (null where unset), and whose description says it
// shows `described_colours` (empty where it does not say). A non-empty
// NO_COLOR is the user asking for no colour, whatever the terminal could
// show. COLORTERM is set by the terminal emulator and handed on to whatever
// runs inside it, a multiplexer's windows too: a description of fewer than
// 256 colours (GNU screen's) outweighs it.
Colours colours_for(const char* colorterm, const char* no_color, std::optional<int> described_colours = {});

// The select-graphic-rendition sequence (ECMA-48 8.3.117) that shows an
// attribute byte: foreground in bits 0-3, background in bits 4-6, blink in
// bit 7. It always names the background, so that black stays black on a
// light-themed terminal. It starts with a reset to the default rendition
// (0;) unless `from_own`: the caller knows that nothing is in force that
// the attribute lacks (the terminal's own rendition, or one without blink).
// Empty with Colours::none: the text keeps the terminal's own rendition.
std::string rendition_for(std::uint8_t attribute, Colours colours, bool from_own = false);

// The sequence that returns the terminal to its own colours.
inline constexpr std::string_view default_rendition = "\x1b[m";

} // namespace dos::console
