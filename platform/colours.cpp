#include "colours.h"

namespace dos::console {

namespace {

// PC colour numbers (blue is 1, red 4) to the terminal's (red is 1, blue 4).
constexpr int terminal_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

} // namespace

std::string rendition_for(std::uint8_t attribute)
{
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    // Bright foregrounds use the bright colours (90-97), not bold.
    std::string sgr = "\x1b[0;";
    sgr += std::to_string((foreground & 8 ? 90 : 30) + terminal_colour[foreground & 7]);
    sgr += ';';
    sgr += std::to_string(40 + terminal_colour[background]);
    if (attribute & 0x80)
        sgr += ";5";
    sgr += 'm';
    return sgr;
}

} // namespace dos::console
