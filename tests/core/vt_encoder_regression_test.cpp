// A screen one column wide: a glyph there leaves the terminal with a wrap
// pending in column 1, where a CR moves nothing and so, in libvterm, does not
// end it; neither does an index that scrolls. Writes through the window and
// the encoder, with the cursor known and with it never told (moves relative
// only), read back from libvterm cell by cell, followed by one byte of
// standard output that must land where the write left the cursor.
#include "case_names.h"
#include "console_core.h"
#include "emulator.h"
#include "vt_encoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace dos::console {
namespace {

using newline_test::cases::PrintTo;

// The screen's rows as text, and its cursor, as the window counts them.
std::vector<std::string> rows_of(const newline_test::vterm::Emulator& terminal)
{
    std::vector<std::string> rows;
    for (int row = 1; row <= terminal.rows(); ++row) {
        std::string text;
        for (int column = 1; column <= terminal.columns(); ++column)
            text += static_cast<char>(newline_test::vterm::glyph(terminal.cell({column, row})));
        rows.push_back(text);
    }
    return rows;
}

Position cursor_of(const newline_test::vterm::Emulator& terminal)
{
    const newline_test::vterm::Place cursor = terminal.cursor();
    return {cursor.column, cursor.row};
}

struct OneColumnCase {
    const char* name;
    int rows;
    Position start;
    std::string text;
    // The screen after the write and one byte of standard output, '#'.
    std::vector<std::string> shown;
};

class OneColumnScreen : public testing::TestWithParam<OneColumnCase> {};

TEST_P(OneColumnScreen, EachCharacterTakesTheNextRow)
{
    const OneColumnCase& c = GetParam();
    const Size size{1, c.rows};
    for (const bool cursor_known : {true, false}) {
        SCOPED_TRACE(cursor_known ? "cursor known" : "cursor never told");
        newline_test::vterm::Emulator terminal(size.columns, size.rows);
        Window window{size, {}, 7};
        window.place_cursor(c.start);
        terminal.receive("\x1b[" + std::to_string(window.cursor.row) + ";1H");

        VtEncoder encoder(size, window.cursor);
        encoder.cursor_known = cursor_known;
        window.write(c.text, encoder);
        encoder.end_write(window.cursor, window.attribute);
        terminal.receive(encoder.take());
        EXPECT_EQ(cursor_of(terminal), window.cursor);

        terminal.receive("#");
        EXPECT_EQ(rows_of(terminal), c.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneColumnScreen,
    testing::Values(
        OneColumnCase{"WrapOnTheBottomRow", 2, {1, 2}, "ab", {"b", "#"}},
        OneColumnCase{"WrapsDownToTheBottomRow", 3, {1, 1}, "ab", {"a", "b", "#"}},
        OneColumnCase{"CrAfterAWrap", 3, {1, 1}, "a\rb", {"a", "b", "#"}},
        OneColumnCase{"LfAfterAWrapOnTheBottomRow", 3, {1, 2}, "a\nb", {" ", "b", "#"}},
        OneColumnCase{"WrapOnTheOnlyRow", 1, {1, 1}, "ab", {"#"}},
        OneColumnCase{"CrAfterAWrapOnTheBottomRow", 2, {1, 2}, "a\rb", {"b", "#"}},
        OneColumnCase{"LfAfterAWrap", 3, {1, 1}, "a\nb", {" ", "b", "#"}}),
    newline_test::cases::by_name);

} // namespace
} // namespace dos::console
