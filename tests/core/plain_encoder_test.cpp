#include "case_names.h"
#include "console_core.h"
#include "plain_encoder.h"

#include <gtest/gtest.h>

#include <string>

namespace dos::console {
namespace {

using newline_test::cases::PrintTo;

struct PlainCase {
    const char* name;
    Size size;
    Position start;
    std::string text;
    std::string bytes;
};

class PlainWrite : public testing::TestWithParam<PlainCase> {};

// A write through the window and the plain encoder, as the console library
// does it on a terminal that takes no controls.
TEST_P(PlainWrite, MovesByNewLinesCrAndSpaces)
{
    const PlainCase& c = GetParam();
    Window window{c.size, c.start, 0x0B};
    PlainEncoder encoder(c.size, c.start);
    window.write(c.text, encoder);
    encoder.end_write(window.cursor, window.attribute);
    EXPECT_EQ(encoder.take(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, PlainWrite,
    testing::Values(
        PlainCase{"TextAsItIs", {80, 25}, {5, 2}, "ab", "ab"},
        PlainCase{"LfKeepsTheColumn", {80, 25}, {1, 1}, "ab\ncd", "ab\r\n  cd"},
        PlainCase{"LfAtTheEndLeavesTheCursorInItsColumn", {80, 25}, {1, 1}, "ab\n", "ab\r\n  "},
        PlainCase{"LfsAloneMoveDownToTheColumn", {80, 25}, {7, 1}, "\n\n", "\r\n\r\n      "},
        PlainCase{"CrReturnsToTheLeftColumn", {80, 25}, {5, 2}, "abc\rd", "abc\rd"},
        PlainCase{"CrLfStartsTheNextRow", {80, 25}, {5, 2}, "a\r\nb", "a\r\nb"},
        PlainCase{"CrAtTheLeftColumnSendsNothing", {80, 25}, {1, 2}, "\ra", "a"},
        // Whether the terminal wraps by itself is unknown: CR LF is sure.
        PlainCase{"WrapStartsANewLine", {4, 3}, {3, 1}, "abc", "ab\r\nc"},
        PlainCase{"WrapAtTheEndOfAWrite", {4, 3}, {3, 1}, "ab", "ab\r\n"},
        PlainCase{"WrapThenCr", {4, 3}, {3, 1}, "ab\rc", "ab\r\nc"},
        PlainCase{"LfOnTheBottomRowScrolls", {80, 25}, {3, 25}, "a\nb", "a\r\n   b"},
        PlainCase{"WrapOnTheBottomRowScrolls", {4, 3}, {4, 3}, "ab", "a\r\nb"},
        PlainCase{"LfsDownToTheBottomAndBeyond", {4, 3}, {2, 1}, "\n\n\n\nx", "\r\n\r\n\r\n\r\n x"},
        PlainCase{"NothingToDoSendsNothing", {80, 25}, {7, 1}, "", ""}),
    newline_test::cases::by_name);

// The console route's four writes before the first pause, from the top of an
// 80-column screen: the same rows and columns as on a VT.
TEST(PlainWrite, TheFirstPhaseKeepsItsLayout)
{
    Window window{{80, 25}, {1, 1}, 0x0B};
    PlainEncoder encoder(window.size, window.cursor);
    for (const char* text : {"Newline test\n\nThis should be 2 lines down and left justified\n", "\n\n", "Test #2",
                             "\nMore text\n"})
        window.write(text, encoder);
    encoder.end_write(window.cursor, window.attribute);
    const std::string spaces_58(58, ' ');
    EXPECT_EQ(encoder.take(), "Newline test\r\n\r\n            This should be 2 lines down and left justified"
                              "\r\n\r\n\r\n" + spaces_58 + "Test #2"
                              "\r\n" + std::string(65, ' ') + "More text"
                              "\r\n" + std::string(74, ' '));
}

} // namespace
} // namespace dos::console
