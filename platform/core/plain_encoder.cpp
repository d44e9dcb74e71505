#include "plain_encoder.h"

#include <string_view>

namespace dos::console {

namespace {

// CR before LF: the line starts at the left edge whether or not the line
// discipline adds the CR itself.
constexpr std::string_view new_line = "\r\n";

} // namespace

bool takes_controls(const char* term)
{
    const std::string_view name = term ? term : "";
    return !name.empty() && name != "dumb";
}

PlainEncoder::PlainEncoder(Size screen, Position terminal_cursor)
    : screen_(screen), cursor_(terminal_cursor)
{
}

void PlainEncoder::put(Position at, unsigned char glyph, std::uint8_t)
{
    move_to(at);
    bytes_ += static_cast<char>(glyph);
    cursor_.column = at.column + 1;
}

// The terminal scrolls by itself at a new line on its bottom row; the new
// row is blank, there being no colour to fill it with.
void PlainEncoder::scroll_up(std::uint8_t)
{
    new_lines(screen_.rows - cursor_.row + 1);
    cursor_.row = screen_.rows;
}

void PlainEncoder::end_write(Position cursor, std::uint8_t)
{
    move_to(cursor);
}

void PlainEncoder::move_to(Position target)
{
    if (target.row > cursor_.row) {
        new_lines(target.row - cursor_.row);
    } else if (target.column < cursor_.column) {
        bytes_ += carriage_return;
        cursor_.column = 1;
    }
    if (target.column > cursor_.column)
        bytes_.append(static_cast<std::size_t>(target.column - cursor_.column), ' ');
    cursor_ = target;
}

void PlainEncoder::new_lines(int count)
{
    for (int i = 0; i < count; ++i)
        bytes_ += new_line;
    cursor_.row += count;
    cursor_.column = 1;
}

} // namespace dos::console
