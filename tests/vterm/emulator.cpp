/*
 * Drives a libvterm terminal: bytes written to it change its screen, from which cells and the
 * cursor are read back. Places count from 1 and libvterm from 0, so both reads shift by one.
 */
#include "emulator.h"

namespace newline_test::vterm {

Emulator::Emulator(int columns, int rows)
    : columns_(columns), rows_(rows), vt_(vterm_new(rows, columns)), screen_(vterm_obtain_screen(vt_)),
      state_(vterm_obtain_state(vt_))
{
    vterm_set_utf8(vt_, 1);
    vterm_screen_reset(screen_, 1);
}

Emulator::~Emulator()
{
    // Frees screen_ and state_ as well, which belong to vt_.
    vterm_free(vt_);
}

void Emulator::receive(std::string_view bytes)
{
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

VTermScreenCell Emulator::cell(Place at) const
{
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{at.row - 1, at.column - 1}, &cell);
    return cell;
}

Place Emulator::cursor() const
{
    VTermPos cursor{};
    vterm_state_get_cursorpos(state_, &cursor);
    return {cursor.col + 1, cursor.row + 1};
}

char32_t glyph(const VTermScreenCell& cell)
{
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

} // namespace newline_test::vterm
