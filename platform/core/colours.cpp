#include "colours.h"

#include <array>

namespace dos::console {

namespace {

// PC colour numbers (blue is 1, red 4) to the terminal's (red is 1, blue 4).
constexpr int terminal_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Shade {
    int red, green, blue;
};

// The colour adapter's shades: the low intensity is two thirds of full, the
// high intensity adds a third to every channel, and brown is the one colour
// whose green is halved rather than absent.
constexpr std::array<Shade, 16> pc_shade = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

bool is_set(const char* value)
{
    return value != nullptr && *value != '\0';
}

// 38;2;r;g;b or 48;2;r;g;b (ITU T.416 direct colour, as terminals take it).
std::string direct(int selector, Shade shade)
{
    return std::to_string(selector) + ";2;" + std::to_string(shade.red) + ';' + std::to_string(shade.green) +
           ';' + std::to_string(shade.blue);
}

} // namespace

Colours colours_for(const char* colorterm, const char* no_color, std::optional<int> described_colours)
{
    if (is_set(no_color))
        return Colours::none;
    const std::string_view advertised = colorterm ? colorterm : "";
    const bool direct_advertised = advertised == "truecolor" || advertised == "24bit";
    const bool fewer_described = described_colours && *described_colours < 256;
    return direct_advertised && !fewer_described ? Colours::direct : Colours::sixteen;
}

std::string rendition_for(std::uint8_t attribute, Colours colours, bool from_own)
{
    if (colours == Colours::none)
        return {};
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    std::string sgr = from_own ? "\x1b[" : "\x1b[0;";
    if (colours == Colours::direct) {
        sgr += direct(38, pc_shade[foreground]);
        sgr += ';';
        sgr += direct(48, pc_shade[background]);
    } else {
        // Bright foregrounds use the bright colours (90-97), not bold.
        sgr += std::to_string((foreground & 8 ? 90 : 30) + terminal_colour[foreground & 7]);
        sgr += ';';
        sgr += std::to_string(40 + terminal_colour[background]);
    }
    if (attribute & 0x80)
        sgr += ";5";
    sgr += 'm';
    return sgr;
}

} // namespace dos::console
