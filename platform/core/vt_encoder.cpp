#include "vt_encoder.h"

#include <string_view>

namespace dos::console {

namespace {

// LF is the move down: one row down in the same column, scrolling at the
// bottom with the new row filled as output fills it. Every terminal
// description names it as the move down (cud1) and the scroll (ind), and
// every emulator keeps it right, where VT, FF and IND (ESC D) each fail on
// some (docs/TERMINALS.md). The bytes reach the terminal unprocessed, so
// the tty's ONLCR does not make it a CR LF.
constexpr char line_down = '\n';

// LNM reset (ECMA-48 mode 20): where the terminal was put in line feed/new
// line mode, an LF would also return to the left edge.
constexpr std::string_view new_line_mode_reset = "\x1b[20l";

// The PC's blink bit, the one part of an attribute that a rendition of
// colours alone does not take back.
constexpr std::uint8_t blink = 0x80;

int digits(int n)
{
    int count = 1;
    for (; n >= 10; n /= 10)
        ++count;
    return count;
}

} // namespace

VtEncoder::VtEncoder(Size screen, Position terminal_cursor, Colours colours)
    : screen_(screen), cursor_(terminal_cursor), colours_(colours)
{
}

void VtEncoder::begin_write(Size screen, Position terminal_cursor)
{
    screen_ = screen;
    cursor_ = terminal_cursor;
    wrap_pending_ = false;
}

void VtEncoder::put(Position at, unsigned char glyph, std::uint8_t attribute)
{
    set_rendition(attribute);
    move_to(at);
    bytes_ += static_cast<char>(glyph);
    if (at.row == screen_.rows && !unwritten_.empty())
        unwritten_[static_cast<std::size_t>(at.column - 1)] = false;
    if (at.column < screen_.columns)
        cursor_.column = at.column + 1;
    else
        wrap_pending_ = true;
}

void VtEncoder::scroll_up(std::uint8_t attribute)
{
    paint_unwritten_cells();
    if (wrap_pending_ || cursor_.row != screen_.rows)
        move_to({wrap_pending_ ? 1 : cursor_.column, screen_.rows});
    if (back_colour_erase)
        set_rendition(attribute);
    lines_down(1);
    // Without colours the attribute shows in the terminal's own rendition,
    // and the scrolled-in row is already blank in it.
    if (!back_colour_erase && colours_ != Colours::none) {
        unwritten_.assign(static_cast<std::size_t>(screen_.columns), true);
        unwritten_attribute_ = attribute;
    }
}

// Spaces in the attribute over each run of the scrolled-in row's cells that
// no text covered, from the cursor's column on to the right edge, then from
// the left edge: no move back before the end. An erase would not do:
// without bce it erases in the terminal's own background too.
void VtEncoder::paint_unwritten_cells()
{
    const std::vector<bool> unwritten = std::exchange(unwritten_, {});
    if (unwritten.empty())
        return;
    const auto is_unwritten = [&](int column) { return unwritten[static_cast<std::size_t>(column - 1)]; };
    const int first = wrap_pending_ ? 1 : cursor_.column;
    for (int n = 0; n < screen_.columns; ++n) {
        const int column = (first - 1 + n) % screen_.columns + 1;
        if (!is_unwritten(column) || (n > 0 && column > 1 && is_unwritten(column - 1)))
            continue;
        int end = column;
        while (end <= screen_.columns && is_unwritten(end) && (end == column || end != first))
            ++end;
        set_rendition(unwritten_attribute_);
        move_to({column, screen_.rows});
        bytes_.append(static_cast<std::size_t>(end - column), ' ');
        if (end <= screen_.columns) {
            cursor_.column = end;
        } else {
            cursor_.column = screen_.columns;
            wrap_pending_ = true;
        }
    }
}

void VtEncoder::end_write(Position cursor, std::uint8_t attribute)
{
    paint_unwritten_cells();
    if (!cursor_known && cursor.row > cursor_.row)
        set_rendition(attribute);
    move_to(cursor);
}

void VtEncoder::rendition_unknown()
{
    rendition_.reset();
    own_rendition_known_ = false;
}

void VtEncoder::rendition_reset()
{
    if (!rendition_)
        return;
    rendition_.reset();
    own_rendition_known_ = true;
}

// Moves the terminal's cursor by the shortest sequence that gets it there:
// relative, or absolute where the cursor is known and that is shorter.
void VtEncoder::move_to(Position target)
{
    if (!wrap_pending_ && target == cursor_)
        return;
    // On a screen one column wide the wrap is pending in column 1, where a
    // CR moves nothing and so, on some terminals, leaves the wrap pending.
    const bool one_column_wrap = wrap_pending_ && cursor_.column == 1;
    // Relative moves to a target inside the screen never scroll.
    const int absolute_length = 4 + digits(target.row) + digits(target.column);
    if (cursor_known && (one_column_wrap || relative_length(target) > absolute_length))
        move_absolute(target);
    else
        move_relative(target);
}

// The bytes that move_relative() sends to get to `target`.
int VtEncoder::relative_length(Position target) const
{
    const auto move_length = [](int distance) {
        return distance == 0 ? 0 : distance == 1 || distance == -1 ? 3 : 3 + digits(distance < 0 ? -distance : distance);
    };
    int length = 0;
    int column = cursor_.column;
    if (wrap_pending_ || (target.column == 1 && cursor_.column != 1)) {
        ++length;
        column = 1;
    }
    const int rows_down = target.row - cursor_.row;
    // The new line mode's reset, sent once in a run before the first LF,
    // is left out: the run pays it at some move down or another.
    if (rows_down > 0)
        length += rows_down;
    else
        length += move_length(rows_down);
    return length + move_length(target.column - column);
}

// From wherever the cursor really stands: down by LFs, which scroll at the
// terminal's real bottom as output would, up by CUU (ECMA-48 8.3.22),
// along the row by CR, CUF (8.3.20) or CUB (8.3.18).
void VtEncoder::move_relative(Position target)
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
    if (target.row > cursor_.row)
        lines_down(target.row - cursor_.row);
    else
        counted_move(cursor_.row - target.row, 'A');
    const int columns = target.column - cursor_.column;
    counted_move(columns < 0 ? -columns : columns, columns < 0 ? 'D' : 'C');
    cursor_ = target;
    wrap_pending_ = false;
}

void VtEncoder::lines_down(int count)
{
    if (!new_line_mode_reset_) {
        bytes_ += new_line_mode_reset;
        new_line_mode_reset_ = true;
    }
    bytes_.append(static_cast<std::size_t>(count), line_down);
}

// CUU, CUF or CUB by `count`, its count left out where it is 1.
void VtEncoder::counted_move(int count, char final_byte)
{
    if (count == 0)
        return;
    bytes_ += "\x1b[";
    if (count > 1)
        bytes_ += std::to_string(count);
    bytes_ += final_byte;
}

// CUP (ECMA-48 8.3.21): the cursor to an absolute row and column.
void VtEncoder::move_absolute(Position target)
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
    // Colours alone are set over another of the encoder's renditions, or
    // over the terminal's own where that is known to be in force; a blink
    // to be taken back, or a rendition that another program left, needs the
    // reset first.
    const bool from_known = rendition_ ? (*rendition_ & blink) == 0 || (attribute & blink) != 0
                                       : own_rendition_known_;
    const std::string sgr = rendition_for(attribute, colours_, from_known);
    // Without colours the terminal keeps its own rendition, with nothing to reset.
    if (sgr.empty())
        return;
    bytes_ += sgr;
    rendition_ = attribute;
}

} // namespace dos::console
