#include "vt_encoder.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace dos::console {
namespace {

using newline_test::cases::PrintTo;

const std::string light_cyan = "\x1b[0;96;40m";
const std::string reset = "\x1b[m";

struct EncodeCase {
    const char* name;
    Size size;
    Position start;
    std::string text;
    std::string bytes;
    bool cursor_known = true;
    bool back_colour_erase = false;
    Colours colours = Colours::sixteen;
};

class Encoding : public testing::TestWithParam<EncodeCase> {};

// A write through the window and the encoder, as the console library does it.
TEST_P(Encoding, SendsWhatTheTerminalNeeds)
{
    const EncodeCase& c = GetParam();
    Window window{c.size, c.start, 11};
    VtEncoder encoder(c.size, c.start, c.colours);
    encoder.cursor_known = c.cursor_known;
    encoder.back_colour_erase = c.back_colour_erase;
    window.write(c.text, encoder);
    encoder.end_write(window.cursor, window.attribute);
    EXPECT_EQ(encoder.take(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Composed, Encoding,
    testing::Values(
        EncodeCase{"TextSetsTheColourOnce", {80, 25}, {1, 1}, "ab", light_cyan + "ab" + reset},
        EncodeCase{"LfIsAnIndex", {80, 25}, {1, 1}, "a\nb", light_cyan + "a\x1b" "Db" + reset},
        EncodeCase{"CrIsACarriageReturn", {80, 25}, {5, 2}, "a\rb", light_cyan + "a\rb" + reset},
        EncodeCase{"CrLfIsCrIndex", {80, 25}, {5, 2}, "a\r\nb", light_cyan + "a\r\x1b" "Db" + reset},
        EncodeCase{"WrapLeavesNoPendingWrap", {4, 3}, {3, 1}, "abc", light_cyan + "ab\r\x1b" "Dc" + reset},
        EncodeCase{"WrapAtTheEndOfAWrite", {4, 3}, {3, 1}, "ab", light_cyan + "ab\r\x1b" "D" + reset},
        // Without bce the new row is painted from the cursor's column to the
        // right edge, then from the left edge back to the column.
        EncodeCase{"LfOnTheBottomScrollsAndPaintsTheRow", {8, 25}, {3, 25}, "a\n",
                   light_cyan + "a\x1b" "D" "     " "\r" "   " + reset},
        EncodeCase{"WrapOnTheBottomScrollsAndPaintsTheRow", {4, 3}, {4, 3}, "a",
                   light_cyan + "a\r\x1b" "D" "    " "\r" + reset},
        EncodeCase{"FewLfsAreIndexes", {80, 25}, {7, 1}, "\n\n", "\x1b" "D\x1b" "D"},
        EncodeCase{"ManyLfsArePlacedOnce", {80, 25}, {7, 1}, "\n\n\n\n", "\x1b[5;7H"},
        EncodeCase{"OneColumnWrapIsEndedByAPlacement", {1, 3}, {1, 1}, "ab",
                   light_cyan + "a\x1b[2;1Hb\x1b[3;1H" + reset},
        EncodeCase{"NothingToDoSendsNothing", {80, 25}, {7, 1}, "", ""},
        EncodeCase{"LfInTheLastRowWithoutTextPaints", {4, 25}, {3, 25}, "\n",
                   "\x1b" "D" + light_cyan + "  \r  " + reset},
        EncodeCase{"TwoScrollsPaintTwice", {4, 25}, {2, 25}, "\n\n",
                   "\x1b" "D" + light_cyan + "   \r \x1b" "D   \r " + reset},
        // After a CR the window's column is 1 but the terminal's is not yet:
        // the row is painted from where the terminal's cursor stands.
        EncodeCase{"CrLfOnTheBottomRow", {4, 25}, {1, 25}, "ab\r\nc",
                   light_cyan + "ab\x1b" "D  \r  \rc" + reset},
        EncodeCase{"OneColumnPaintEndsTheWrapByAPlacement", {1, 3}, {1, 3}, "\n",
                   "\x1b" "D" + light_cyan + " \x1b[3;1H" + reset}),
    newline_test::cases::by_name);

// A terminal that fills a scrolled-in row with the background in force:
// the colour is set before the scroll, and nothing is erased or painted.
INSTANTIATE_TEST_SUITE_P(
    BackColourErase, Encoding,
    testing::Values(
        EncodeCase{"LfOnTheBottomRow", {80, 25}, {3, 25}, "a\n", light_cyan + "a\x1b" "D" + reset, true, true},
        EncodeCase{"LfWithoutTextSetsTheColourFirst", {80, 25}, {7, 25}, "\n\n",
                   light_cyan + "\x1b" "D\x1b" "D" + reset, true, true},
        EncodeCase{"WrapOnTheBottomRow", {4, 3}, {4, 3}, "ab", light_cyan + "a\r\x1b" "Db" + reset, true, true}),
    newline_test::cases::by_name);

// A terminal asked for no colours (NO_COLOR): no rendition is set or reset,
// and without bce a scrolled-in row needs no painting, its cells being in
// the terminal's own colours already.
INSTANTIATE_TEST_SUITE_P(
    NoColour, Encoding,
    testing::Values(
        EncodeCase{"TextAndScroll", {80, 25}, {1, 25}, "ab\ncd", "ab\x1b" "Dcd", true, true, Colours::none},
        EncodeCase{"WithoutBcePaintsNothing", {80, 25}, {1, 25}, "ab\ncd", "ab\x1b" "Dcd", true, false,
                   Colours::none}),
    newline_test::cases::by_name);

// A terminal that never told where its cursor is: everything goes on from
// wherever the cursor really stands.
INSTANTIATE_TEST_SUITE_P(
    UnknownCursor, Encoding,
    testing::Values(
        // Any of the indexes may scroll: they go in the attribute, so that
        // a terminal with bce fills the rows it brings in.
        EncodeCase{"ManyLfsAreIndexesInTheAttribute", {80, 25}, {7, 1}, "\n\n\n\na",
                   light_cyan + "\x1b" "D\x1b" "D\x1b" "D\x1b" "Da" + reset, false},
        EncodeCase{"LfsAloneGoInTheAttribute", {80, 25}, {7, 1}, "\n\n", light_cyan + "\x1b" "D\x1b" "D" + reset,
                   false},
        EncodeCase{"MovesAlongTheRowSetNoColour", {80, 25}, {7, 1}, "\r", "\r", false}),
    newline_test::cases::by_name);

TEST(Encoding, BytesComeOutAsTheyAreMade)
{
    VtEncoder encoder({80, 25}, {1, 1});
    encoder.put({1, 1}, 'a', 7);
    EXPECT_EQ(encoder.take(), "\x1b[0;37;40ma");
    encoder.put({2, 1}, 'b', 7);
    EXPECT_EQ(encoder.take(), "b");
    encoder.end_write({3, 1}, 11);
    EXPECT_EQ(encoder.take(), reset);
}

// A stop in the middle of a write resets the terminal's colours; the rest
// of the write must set them again.
TEST(Encoding, LostRenditionIsSetAgain)
{
    VtEncoder encoder({80, 25}, {1, 1});
    encoder.put({1, 1}, 'a', 11);
    encoder.rendition_lost();
    encoder.put({2, 1}, 'b', 11);
    EXPECT_EQ(encoder.take(), light_cyan + "a" + light_cyan + "b");
    encoder.rendition_lost();
    encoder.end_write({3, 1}, 11);
    EXPECT_EQ(encoder.take(), "");
}

} // namespace
} // namespace dos::console
