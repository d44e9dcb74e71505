#include "vt_encoder.h"

#include "colours.h"

#include <utility>

namespace dos::console {

namespace {

constexpr std::string_view carriage_return = "\r";
// IND (ECMA-48 8.3.63): one row down in the same column, scrolling at the bottom.
constexpr std::string_view index_down = "\x1b" "D";
// EL with parameter 2 (ECMA-48 8.3.41): the whole row becomes spaces in the
// current background.
constexpr std::string_view erase_row = "\x1b[2K";

} // namespace

VtEncoder::VtEncoder(Size screen, Position terminal_cursor)
    : screen_(screen), cursor_(terminal_cursor)
{
}

void VtEncoder::put(Position at, unsigned char glyph, std::uint8_t attribute)
{
    if (place_every_character)
        place(at);
    else
        move_to(at);
    set_rendition(attribute);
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
    bytes_ += index_down;
    set_rendition(attribute);
    bytes_ += erase_row;
}

void VtEncoder::finish(Position cursor)
{
    move_to(cursor);
    if (rendition_) {
        bytes_ += default_rendition;
        rendition_.reset();
    }
}

std::string VtEncoder::take()
{
    return std::exchange(bytes_, {});
}

// Moves the terminal's cursor by the shortest sequence that gets it there.
void VtEncoder::move_to(Position target)
{
    if (!wrap_pending_ && target == cursor_)
        return;
    if (target.row == cursor_.row && target.column == 1) {
        bytes_ += carriage_return;
    } else if (target.row == cursor_.row + 1 && cursor_.row < screen_.rows &&
               (target.column == 1 || (!wrap_pending_ && target.column == cursor_.column))) {
        if (target.column == 1 && cursor_.column != 1)
            bytes_ += carriage_return;
        bytes_ += index_down;
    } else {
        place(target);
        return;
    }
    cursor_ = target;
    wrap_pending_ = false;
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
    bytes_ += rendition_for(attribute);
    rendition_ = attribute;
}

} // namespace dos::console
