// libvterm as the tests' terminal emulator: a screen of a chosen size that
// takes UTF-8, fed bytes and read back cell by cell, with its cursor. Those
// who need more of libvterm (its answers, its scrolled-off lines, its pen)
// reach it through vt(), screen() and state().
#pragma once

#include <vterm.h>

#include <string_view>

namespace newline_test::vterm {

// A cell or the cursor, counted from 1 at the top left.
struct Place {
    int column;
    int row;
};

class Emulator {
public:
    // A blank screen, the cursor at the top left.
    Emulator(int columns, int rows);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void receive(std::string_view bytes);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    VTermScreenCell cell(Place at) const;
    Place cursor() const;

    VTerm* vt() const { return vt_; }
    VTermScreen* screen() const { return screen_; }
    VTermState* state() const { return state_; }

private:
    int columns_;
    int rows_;
    VTerm* vt_;
    VTermScreen* screen_;
    VTermState* state_;
};

// A cell's first character, a space where the cell holds none.
char32_t glyph(const VTermScreenCell& cell);

} // namespace newline_test::vterm
