/*
 * Runs tables of cases through translate, which edits a block of input in place, and echo_of,
 * which returns the text shown for typed keys. The two suites are independent of each other. Both
 * compare whole strings, so a lost or extra byte fails the case.
 */
#include "text_input.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace dos::text_input {
namespace {

using newline_test::cases::PrintTo;

struct TranslateCase {
    const char* name;
    std::string raw;
    bool ctrl_z_ends;
    std::string kept;
    bool ended;
};

class Translating : public testing::TestWithParam<TranslateCase> {};

TEST_P(Translating, DropsCrsAndEndsAtCtrlZ)
{
    const TranslateCase& c = GetParam();
    // translate writes into the buffer it is given and the case is const, hence the copy. Only the
    // first block.length bytes count afterwards: the 6 bytes of CrLf shrink to 4.
    std::string bytes = c.raw;
    const Block block = translate(bytes.data(), bytes.size(), c.ctrl_z_ends);
    EXPECT_EQ(bytes.substr(0, block.length), c.kept);
    EXPECT_EQ(block.ended, c.ended);
}

// Literals are split after \x1a because a following b would be read as another hex digit.
// NulBytesStay gives its length, 3, or the string would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, Translating,
    testing::Values(
        TranslateCase{"Line", "ab\n", true, "ab\n", false},
        TranslateCase{"CrLf", "a\r\nb\r\n", true, "a\nb\n", false},
        TranslateCase{"OnlyCrs", "\r\r", true, "", false},
        TranslateCase{"CtrlZEnds", "a\r\n\x1a" "b", true, "a\n", true},
        TranslateCase{"CtrlZFirst", "\x1a", true, "", true},
        TranslateCase{"CtrlZKeptAtATerminal", "a\x1a" "b\n", false, "a\x1a" "b\n", false},
        TranslateCase{"NulBytesStay", std::string("a\0b", 3), true, std::string("a\0b", 3), false}),
    newline_test::cases::by_name);

struct EchoCase {
    const char* name;
    std::string keys;
    bool controls_as_caret;
    std::string shown;
};

class Echoing : public testing::TestWithParam<EchoCase> {};

TEST_P(Echoing, ShowsKeysAsTheTerminalWould)
{
    const EchoCase& c = GetParam();
    EXPECT_EQ(echo_of(c.keys, c.controls_as_caret), c.shown);
}

// The caret form flips bit 0x40 of the control byte: 0x01 shows as ^A, 0x1b as ^[ and 0x7f as ^?.
INSTANTIATE_TEST_SUITE_P(
    Cases, Echoing,
    testing::Values(
        EchoCase{"PrintableAsTyped", "ab 1\n", true, "ab 1\n"},
        EchoCase{"LineFeedAndTabAsThemselves", "a\tb\n", true, "a\tb\n"},
        EchoCase{"ControlsAsCaret", "\x01\x1b[A\x7f", true, "^A^[[A^?"},
        EchoCase{"ControlsRawWithoutEchoctl", "\x01\x1b[A", false, "\x01\x1b[A"}),
    newline_test::cases::by_name);

} // namespace
} // namespace dos::text_input
