/*
 * Checks two functions against tables: rendition_for must turn an attribute and a colour mode into
 * an exact escape sequence, and colours_for must pick the mode from two settings and a colour
 * count. A table row is one GoogleTest case, named by its `name`, so names within a table must be
 * unique and hold only letters, digits or underscores.
 */
#include "case_names.h"
#include "colours.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace dos::console {
namespace {

using newline_test::cases::PrintTo;

struct RenditionCase {
    const char* name;
    // Bits 0-3 are the foreground, 4-6 the background, 7 blink. 0x1E is foreground 14 on
    // background 1: 14 is bright 6, which becomes the terminal's 3, so 93; 1 becomes 4, so 44.
    std::uint8_t attribute;
    Colours colours;
    // Compared whole, so parameter order counts: reset 0, foreground, background, then 5 for
    // blink. Empty where no colours are used, even with the blink bit set.
    std::string sgr;
};

class Rendition : public testing::TestWithParam<RenditionCase> {};

TEST_P(Rendition, ShowsTheAttribute)
{
    const RenditionCase& c = GetParam();
    EXPECT_EQ(rendition_for(c.attribute, c.colours), c.sgr);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, Rendition,
    testing::Values(
        RenditionCase{"LightCyanOnBlack", 0x0B, Colours::sixteen, "\x1b[0;96;40m"},
        RenditionCase{"LightCyanOnBlackDirect", 0x0B, Colours::direct, "\x1b[0;38;2;85;255;255;48;2;0;0;0m"},
        // Red and blue swap places between the PC's numbering and the terminal's.
        RenditionCase{"YellowOnBlue", 0x1E, Colours::sixteen, "\x1b[0;93;44m"},
        RenditionCase{"YellowOnBlueDirect", 0x1E, Colours::direct, "\x1b[0;38;2;255;255;85;48;2;0;0;170m"},
        RenditionCase{"RedOnCyan", 0x34, Colours::sixteen, "\x1b[0;31;46m"},
        // Brown is not dark yellow: its green is half that of the other low shades.
        RenditionCase{"BrownDirect", 0x06, Colours::direct, "\x1b[0;38;2;170;85;0;48;2;0;0;0m"},
        RenditionCase{"DarkGreyOnLightGreyDirect", 0x78, Colours::direct,
                      "\x1b[0;38;2;85;85;85;48;2;170;170;170m"},
        RenditionCase{"WhiteDirect", 0x0F, Colours::direct, "\x1b[0;38;2;255;255;255;48;2;0;0;0m"},
        // Bit 7 is blink, not a bright background.
        RenditionCase{"BlinkIsNotBackground", 0xF0, Colours::sixteen, "\x1b[0;30;47;5m"},
        RenditionCase{"BlinkDirect", 0x8C, Colours::direct, "\x1b[0;38;2;255;85;85;48;2;0;0;0;5m"},
        RenditionCase{"NoColour", 0x0B, Colours::none, ""},
        RenditionCase{"NoColourNorBlink", 0x8B, Colours::none, ""}),
    newline_test::cases::by_name);

struct ChoiceCase {
    const char* name;
    // Null here and in `no_color` stands for a setting that is absent.
    const char* colorterm;
    const char* no_color;
    // Empty when no description gives a count, which differs from a small count: "truecolor" is
    // then believed, but with 8 it is not.
    std::optional<int> described_colours;
    Colours chosen;
};

class ColoursChosen : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ColoursChosen, FromTheEnvironmentAndTheDescription)
{
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(colours_for(c.colorterm, c.no_color, c.described_colours), c.chosen);
}

// The rows fix 88 as too few for direct colour and 256 as enough, leaving counts between them
// untested. A count of 256 alone still gives sixteen.
INSTANTIATE_TEST_SUITE_P(
    Choices, ColoursChosen,
    testing::Values(ChoiceCase{"TruecolorOn256", "truecolor", nullptr, 256, Colours::direct},
                    ChoiceCase{"TruecolorOnDirect", "truecolor", nullptr, 0x1000000, Colours::direct},
                    ChoiceCase{"TruecolorUndescribed", "truecolor", nullptr, std::nullopt, Colours::direct},
                    // COLORTERM handed on into GNU screen, whose type says 8 colours.
                    ChoiceCase{"TruecolorOn8", "truecolor", nullptr, 8, Colours::sixteen},
                    ChoiceCase{"TwentyFourBitOn88", "24bit", nullptr, 88, Colours::sixteen},
                    ChoiceCase{"NothingAdvertisedOn256", nullptr, nullptr, 256, Colours::sixteen},
                    ChoiceCase{"NoColorWins", "truecolor", "1", 256, Colours::none}),
    newline_test::cases::by_name);

} // namespace
} // namespace dos::console
