#include "vt_encoder.h"

#include <string_view>

namespace dos::console {

namespace {

// IND (ECMA-48 8.3.63): one row down in the same column, scrolling at the bottom.
constexpr std::string_view index_down = "\x1b" "D";

} // namespace

VtEncoder::VtEncoder(Size screen, Position terminal_cursor, Colours colours)
    : screen_(screen), cursor_(terminal_cursor), colours_(colours)
{
}

void VtEncoder::put(Position at, unsigned char glyph, std::uint8_t attribute)
{
    set_rendition(attribute);
    move_to(at);
    bytes_ += static_cast<char>(glyph);
    if (at.column < screen_.columns)
        cursor_.column = at.column + 1;
    else
        wrap_pending_ = true;
}

void VtEncoder::scroll_up(std::uint8_t attribute)
{
    if (wrap_pending_ || cursor_.row != screen_.rows)
        move_to({wrap_pending_ ? 1 : cursor_.column, screen_.rows});
    if (back_colour_erase) {
        set_rendition(attribute);
        bytes_ += index_down;
    } else {
        bytes_ += index_down;
        paint_bottom_row(attribute);
    }
}

// Spaces from the cursor to the right edge, then from the left edge up to
// the cursor: the row is painted and the cursor is back in its column, with
// no wrap pending, by relative moves only. An erase would not do: without
// bce it erases in the terminal's own background too.
void VtEncoder::paint_bottom_row(std::uint8_t attribute)
{
    // Without colours the attribute shows in the terminal's own rendition,
    // and the scrolled-in row is already blank in it.
    if (colours_ == Colours::none)
        return;
    const int column = cursor_.column;
    set_rendition(attribute);
    bytes_.append(static_cast<std::size_t>(screen_.columns - column + 1), ' ');
    cursor_.column = screen_.columns;
    wrap_pending_ = true;
    move_to({1, screen_.rows});
    bytes_.append(static_cast<std::size_t>(column - 1), ' ');
    cursor_.column = column;
}

void VtEncoder::end_write(Position cursor, std::uint8_t attribute)
{
    if (!cursor_known && cursor.row > cursor_.row)
        set_rendition(attribute);
    move_to(cursor);
    if (rendition_) {
        bytes_ += default_rendition;
        rendition_.reset();
    }
}

// Moves the terminal's cursor by the shortest sequence that gets it there.
void VtEncoder::move_to(Position target)
{
    if (!wrap_pending_ && target == cursor_)
        return;
    // On a screen one column wide the wrap is pending in column 1, where a
    // CR moves nothing and so, on some terminals, leaves the wrap pending.
    if (wrap_pending_ && cursor_.column == 1) {
        jump(target);
        return;
    }
    // A CR and up to three indexes are no longer than the shortest
    // placement, and a target inside the screen means none of them scrolls.
    const bool few_rows_down = target.row >= cursor_.row && target.row - cursor_.row <= 3;
    if (few_rows_down && (target.column == 1 || (!wrap_pending_ && target.column == cursor_.column)))
        step(target);
    else
        jump(target);
}

// A move that no shorter sequence makes: absolute where the cursor is known.
void VtEncoder::jump(Position target)
{
    if (cursor_known)
        place(target);
    else
        step(target);
}

// From wherever the cursor really stands: down by indexes, which scroll at
// the terminal's real bottom as output would, up by CUU (ECMA-48 8.3.22),
// along the row by CR, CUF (8.3.20) or CUB (8.3.18).
void VtEncoder::step(Position target)
{
    if (wrap_pending_ && cursor_.column == 1) {
        // One column wide: a CR moves nothing and, in libvterm, leaves the
        // wrap pending; a cursor move ends it (DEC's last column flag), and
        // CUB in column 1 moves nothing either.
        bytes_ += "\x1b[D";
    } else if (wrap_pending_ || (target.column == 1 && cursor_.column != 1)) {
        bytes_ += carriage_return;
        cursor_.column = 1;
    }
    if (target.row > cursor_.row) {
        for (int row = cursor_.row; row < target.row; ++row)
            bytes_ += index_down;
    } else {
        move_by(target.row - cursor_.row, 'B', 'A');
    }
    move_by(target.column - cursor_.column, 'C', 'D');
    cursor_ = target;
    wrap_pending_ = false;
}

void VtEncoder::move_by(int distance, char forward, char back)
{
    if (distance == 0)
        return;
    bytes_ += "\x1b[";
    if (distance > 1 || distance < -1)
        bytes_ += std::to_string(distance > 0 ? distance : -distance);
    bytes_ += distance > 0 ? forward : back;
}

// CUP (ECMA-48 8.3.21): the cursor to an absolute row and column.
void VtEncoder::place(Position target)
{
    bytes_ += "\x1b[";
    bytes_ += std::to_string(target.row);
    bytes_ += ';';
    bytes_ += std::to_string(target.column);
    bytes_ += 'H';
    cursor_ = target;
    wrap_pending_ = false;
}

void VtEncoder::set_rendition(std::uint8_t attribute)
{
    if (rendition_ == attribute)
        return;
    const std::string sgr = rendition_for(attribute, colours_);
    // Without colours the terminal keeps its own rendition, with nothing to reset.
    if (sgr.empty())
        return;
    bytes_ += sgr;
    rendition_ = attribute;
}

} // namespace dos::console
