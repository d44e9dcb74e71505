// A screen one column wide: a glyph there leaves the terminal with a wrap
// pending in column 1, where a CR moves nothing and so, in libvterm, does not
// end it; neither does an index that scrolls. Writes through the window and
// the encoder, with the cursor known and with it never told (moves relative
// only), read back from libvterm cell by cell, followed by one byte of
// standard output that must land where the write left the cursor.
#include "case_names.h"
#include "console_core.h"
#include "vt_encoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vterm.h>

#include <memory>
#include <string>
#include <vector>

namespace dos::console {
namespace {

using newline_test::cases::PrintTo;

class Emulator {
public:
    explicit Emulator(Size size) : size_(size), vt_(vterm_new(size.rows, size.columns))
    {
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_reset(screen_, 1);
    }

    void receive(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }

    std::vector<std::string> rows() const
    {
        std::vector<std::string> rows;
        for (int row = 0; row < size_.rows; ++row) {
            std::string text;
            for (int column = 0; column < size_.columns; ++column) {
                VTermScreenCell cell;
                vterm_screen_get_cell(screen_, {row, column}, &cell);
                text += cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0]);
            }
            rows.push_back(text);
        }
        return rows;
    }

    Position cursor() const
    {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
        return {pos.col + 1, pos.row + 1};
    }

private:
    struct Free {
        void operator()(VTerm* vt) const { vterm_free(vt); }
    };

    Size size_;
    std::unique_ptr<VTerm, Free> vt_;
    VTermScreen* screen_;
};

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
        Emulator terminal(size);
        Window window{size, {}, 7};
        window.place_cursor(c.start);
        terminal.receive("\x1b[" + std::to_string(window.cursor.row) + ";1H");

        VtEncoder encoder(size, window.cursor);
        encoder.cursor_known = cursor_known;
        window.write(c.text, encoder);
        encoder.end_write(window.cursor, window.attribute);
        terminal.receive(encoder.take());
        EXPECT_EQ(terminal.cursor(), window.cursor);

        terminal.receive("#");
        EXPECT_EQ(terminal.rows(), c.shown);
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
