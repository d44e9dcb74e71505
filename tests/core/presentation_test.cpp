/*
 * Checks how the presentation follows from three inputs: whether the console is at a terminal, the
 * environment, and the description of the terminal's type. The real lookup is replaced by a
 * function that returns the case's description and records the type it was asked for. Having no
 * parameter for the case, it shares two globals with the test, which must set both before each
 * choice.
 */
#include "presentation.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace dos::console {
namespace {

using newline_test::cases::PrintTo;

// What the terminal's type is described as, and the type that was asked
// for; one case at a time.
Description described;
std::optional<std::string> asked_for;

// A null type is recorded as a word of its own, because a std::string cannot be made from null and
// the call must still differ from no call at all.
Description describe(const char* term)
{
    asked_for = term ? term : "(unset)";
    return described;
}

// The first value tells of bce, the second is the number of colours.
const Description xterm{true, 8};
const Description xterm_256{true, 256};
const Description screen{false, 8};

struct PresentationCase {
    const char* name;
    bool at_terminal;
    Environment environment;
    // What the lookup would return; a case expected to be plain may still carry one, as NoTerminal
    // does, to show that it has no effect.
    Description description;
    Presentation chosen;
};

class PresentationChosen : public testing::TestWithParam<PresentationCase> {};

TEST_P(PresentationChosen, FromTheTerminalAndTheEnvironment)
{
    const PresentationCase& c = GetParam();
    described = c.description;
    // Otherwise the type recorded by an earlier case would make a plain one look as if it had
    // asked.
    asked_for.reset();
    EXPECT_EQ(choose_presentation(c.at_terminal, c.environment, describe), c.chosen);
    // A case that is not plain needs a TERM that is not null, as it is compared here with the
    // recorded string.
    if (c.chosen.plain)
        EXPECT_EQ(asked_for, std::nullopt) << "a plain console reads no description";
    else
        EXPECT_EQ(asked_for, c.environment.term);
}

// COLORTERM alone does not decide: "truecolor" gives direct colours with 256 described or with an
// empty description, but sixteen with the 8 of screen.
INSTANTIATE_TEST_SUITE_P(
    Terminals, PresentationChosen,
    testing::Values(
        PresentationCase{"Vt", true, {"xterm", nullptr, nullptr}, xterm, {false, Colours::sixteen, true}},
        PresentationCase{"Truecolor", true, {"xterm-256color", "truecolor", nullptr}, xterm_256,
                         {false, Colours::direct, true}},
        PresentationCase{"TwentyFourBit", true, {"xterm-256color", "24bit", nullptr}, xterm_256,
                         {false, Colours::direct, true}},
        PresentationCase{"OtherColorterm", true, {"xterm-256color", "yes", nullptr}, xterm_256,
                         {false, Colours::sixteen, true}},
        // COLORTERM handed on into GNU screen, whose type says 8 colours and no bce.
        PresentationCase{"TruecolorInsideScreen", true, {"screen", "truecolor", nullptr}, screen,
                         {false, Colours::sixteen, false}},
        PresentationCase{"TruecolorUndescribed", true, {"vt100", "truecolor", nullptr}, {},
                         {false, Colours::direct, false}},
        PresentationCase{"NoColor", true, {"xterm", "truecolor", "1"}, xterm, {false, Colours::none, true}},
        PresentationCase{"NoColorWithoutBce", true, {"screen", nullptr, "1"}, screen,
                         {false, Colours::none, false}},
        PresentationCase{"EmptyNoColorIsUnset", true, {"xterm", nullptr, ""}, xterm,
                         {false, Colours::sixteen, true}},
        PresentationCase{"Dumb", true, {"dumb", "truecolor", nullptr}, {}, {true, Colours::none, false}},
        PresentationCase{"EmptyTerm", true, {"", nullptr, nullptr}, {}, {true, Colours::none, false}},
        PresentationCase{"NoTerm", true, {nullptr, nullptr, nullptr}, {}, {true, Colours::none, false}},
        // The console on standard error, a file or a log: plain whatever TERM says.
        PresentationCase{"NoTerminal", false, {"xterm-256color", "truecolor", nullptr}, xterm_256,
                         {true, Colours::none, false}}),
    newline_test::cases::by_name);

} // namespace
} // namespace dos::console
