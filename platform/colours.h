// How a PC text attribute is shown on a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace dos::console {

// The select-graphic-rendition sequence (ECMA-48 8.3.117) that shows an
// attribute byte: foreground in bits 0-3, background in bits 4-6, blink in
// bit 7. It starts from the default rendition and always names the
// background, so black stays black on a light-themed terminal.
std::string rendition_for(std::uint8_t attribute);

// The sequence that returns the terminal to its own colours.
inline constexpr std::string_view default_rendition = "\x1b[m";

} // namespace dos::console
