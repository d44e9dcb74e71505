#include "vt_encoder.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <string>

namespace dos::console {
namespace {

using newline_test::cases::PrintTo;

const std::string light_cyan = "\x1b[0;96;40m";
// The first move down of a run resets the new line mode.
const std::string first_down = "\x1b[20l\n";
const std::string down = "\n";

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
        // The write's colour stays in force after it.
        EncodeCase{"TextSetsTheColourOnce", {80, 25}, {1, 1}, "ab", light_cyan + "ab"},
        EncodeCase{"LfIsAnLf", {80, 25}, {1, 1}, "a\nb", light_cyan + "a" + first_down + "b"},
        EncodeCase{"CrIsACarriageReturn", {80, 25}, {5, 2}, "a\rb", light_cyan + "a\rb"},
        EncodeCase{"CrLfIsCrLf", {80, 25}, {5, 2}, "a\r\nb", light_cyan + "a\r" + first_down + "b"},
        EncodeCase{"WrapLeavesNoPendingWrap", {4, 3}, {3, 1}, "abc", light_cyan + "ab\r" + first_down + "c"},
        EncodeCase{"WrapAtTheEndOfAWrite", {4, 3}, {3, 1}, "ab", light_cyan + "ab\r" + first_down},
        // Without bce the new row is painted from the cursor's column to the
        // right edge, then from the left edge back to the column.
        EncodeCase{"LfOnTheBottomScrollsAndPaintsTheRow", {8, 25}, {3, 25}, "a\n",
                   light_cyan + "a" + first_down + "     " "\r" "   "},
        EncodeCase{"WrapOnTheBottomScrollsAndPaintsTheRow", {4, 3}, {4, 3}, "a",
                   light_cyan + "a\r" + first_down + "    " "\r"},
        // Cells that the write covers with text are not painted first.
        EncodeCase{"TextOnTheScrolledInRowIsNotPaintedOver", {8, 25}, {3, 25}, "a\nbc",
                   light_cyan + "a" + first_down + "bc   \r   \x1b[2C"},
        EncodeCase{"MovesAlongThePaintedRowAreRelative", {8, 25}, {1, 25}, "ab\r\nc",
                   light_cyan + "ab" + first_down + "\rc       \r\x1b[C"},
        EncodeCase{"FewLfsAreLfs", {80, 25}, {7, 1}, "\n\n\n\n\n\n", first_down + "\n\n\n\n\n"},
        EncodeCase{"ManyLfsArePlacedOnce", {80, 25}, {7, 1}, "\n\n\n\n\n\n\n", "\x1b[8;7H"},
        EncodeCase{"ShortMovesAlongTheRowAreRelative", {80, 25}, {7, 3}, "\r\r", "\r"},
        EncodeCase{"OneColumnWrapIsEndedByAPlacement", {1, 3}, {1, 1}, "ab",
                   light_cyan + "a\x1b[2;1Hb\x1b[3;1H"},
        EncodeCase{"NothingToDoSendsNothing", {80, 25}, {7, 1}, "", ""},
        EncodeCase{"LfInTheLastRowWithoutTextPaints", {4, 25}, {3, 25}, "\n",
                   first_down + light_cyan + "  \r  "},
        EncodeCase{"TwoScrollsPaintTwice", {4, 25}, {2, 25}, "\n\n",
                   first_down + light_cyan + "   \r " + down + "   \r "},
        // After a CR the window's column is 1 but the terminal's is not yet:
        // the LF goes where the terminal's cursor stands.
        EncodeCase{"CrLfOnTheBottomRow", {4, 25}, {1, 25}, "ab\r\nc",
                   light_cyan + "ab" + first_down + "\rc   \r\x1b[C"},
        EncodeCase{"OneColumnPaintEndsTheWrapByAPlacement", {1, 3}, {1, 3}, "\n",
                   first_down + light_cyan + " \x1b[3;1H"}),
    newline_test::cases::by_name);

// A terminal that fills a scrolled-in row with the background in force:
// the colour is set before the scroll, and nothing is erased or painted.
INSTANTIATE_TEST_SUITE_P(
    BackColourErase, Encoding,
    testing::Values(
        EncodeCase{"LfOnTheBottomRow", {80, 25}, {3, 25}, "a\n", light_cyan + "a" + first_down, true, true},
        EncodeCase{"LfWithoutTextSetsTheColourFirst", {80, 25}, {7, 25}, "\n\n",
                   light_cyan + first_down + down, true, true},
        EncodeCase{"WrapOnTheBottomRow", {4, 3}, {4, 3}, "ab", light_cyan + "a\r" + first_down + "b", true, true}),
    newline_test::cases::by_name);

// A terminal asked for no colours (NO_COLOR): no rendition is set or reset,
// and without bce a scrolled-in row needs no painting, its cells being in
// the terminal's own colours already.
INSTANTIATE_TEST_SUITE_P(
    NoColour, Encoding,
    testing::Values(
        EncodeCase{"TextAndScroll", {80, 25}, {1, 25}, "ab\ncd", "ab" + first_down + "cd", true, true, Colours::none},
        EncodeCase{"WithoutBcePaintsNothing", {80, 25}, {1, 25}, "ab\ncd", "ab" + first_down + "cd", true, false,
                   Colours::none}),
    newline_test::cases::by_name);

// A terminal that never told where its cursor is: everything goes on from
// wherever the cursor really stands.
INSTANTIATE_TEST_SUITE_P(
    UnknownCursor, Encoding,
    testing::Values(
        // Any of the LFs may scroll: they go in the attribute, so that a
        // terminal with bce fills the rows it brings in.
        EncodeCase{"ManyLfsAreLfsInTheAttribute", {80, 25}, {7, 1}, "\n\n\n\n\n\n\n\na",
                   light_cyan + first_down + "\n\n\n\n\n\n\na", false},
        EncodeCase{"LfsAloneGoInTheAttribute", {80, 25}, {7, 1}, "\n\n", light_cyan + first_down + down, false},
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
    EXPECT_EQ(encoder.take(), "");
}

// What the encoder set holds from one write to the next: the colour, until
// it is ended, and the new line mode's reset, made once.
TEST(Encoding, NextWriteGoesOnInTheColourAndModeLeftInForce)
{
    VtEncoder encoder({80, 25}, {1, 1});
    encoder.put({1, 1}, 'a', 11);
    encoder.end_write({1, 2}, 11);
    EXPECT_EQ(encoder.take(), light_cyan + "a\r" + first_down);
    encoder.begin_write({80, 25}, {1, 2});
    encoder.put({1, 2}, 'b', 11);
    encoder.end_write({1, 3}, 11);
    EXPECT_EQ(encoder.take(), "b\r" + down);
}

struct RenditionChange {
    const char* name;
    // What came between the two writes.
    void (*between)(VtEncoder&);
    std::uint8_t second_attribute;
    std::string second_colour;
};

class RenditionBetweenWrites : public testing::TestWithParam<RenditionChange> {};

TEST_P(RenditionBetweenWrites, IsSetInFewBytes)
{
    const RenditionChange& c = GetParam();
    VtEncoder encoder({80, 25}, {1, 1});
    encoder.put({1, 1}, 'a', 0x8B);
    c.between(encoder);
    static_cast<void>(encoder.take());
    encoder.begin_write({80, 25}, {2, 1});
    encoder.put({2, 1}, 'b', c.second_attribute);
    EXPECT_EQ(encoder.take(), c.second_colour + "b");
}

INSTANTIATE_TEST_SUITE_P(
    Renditions, RenditionBetweenWrites,
    testing::Values(
        // After a reset, the colours alone.
        RenditionChange{"Reset", [](VtEncoder& e) { e.rendition_reset(); }, 0x0B, "\x1b[96;40m"},
        // A stop's handler may have reset it or not: from the default.
        RenditionChange{"Unknown", [](VtEncoder& e) { e.rendition_unknown(); }, 0x0B, light_cyan},
        // Blink is taken back by a reset only.
        RenditionChange{"BlinkTakenBack", [](VtEncoder&) {}, 0x0B, light_cyan},
        RenditionChange{"BlinkKept", [](VtEncoder&) {}, 0x8E, "\x1b[93;40;5m"},
        RenditionChange{"SameAttribute", [](VtEncoder&) {}, 0x8B, ""}),
    newline_test::cases::by_name);

// A stop's handler sent a reset that may or may not have landed; what
// follows sets the colours again from the default.
TEST(Encoding, UnknownRenditionIsSetAgain)
{
    VtEncoder encoder({80, 25}, {1, 1});
    encoder.put({1, 1}, 'a', 11);
    encoder.rendition_unknown();
    encoder.put({2, 1}, 'b', 11);
    EXPECT_EQ(encoder.take(), light_cyan + "a" + light_cyan + "b");
    encoder.rendition_unknown();
    encoder.end_write({3, 1}, 11);
    EXPECT_EQ(encoder.take(), "");
}

} // namespace
} // namespace dos::console
