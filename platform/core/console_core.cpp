/*
 * Works out where text leaves a cursor counted from 1, without touching a terminal. Text the
 * library places itself is reported cell by cell to a ScreenEffects and wraps at once; text the
 * terminal shows only moves the cursor, its wrap held back. Both paths expect the cursor to start
 * inside the window.
 */
#include "console_core.h"

#include <algorithm>

namespace dos::console {

bool is_printable(unsigned char byte)
{
    return byte >= 0x20 && byte < 0x7F;
}

unsigned char glyph_for(unsigned char byte)
{
    return is_printable(byte) ? byte : '?';
}

void Window::place_cursor(Position at)
{
    // Both sizes must be at least 1: std::clamp is undefined when the upper bound is below the
    // lower.
    cursor.column = std::clamp(at.column, 1, size.columns);
    cursor.row = std::clamp(at.row, 1, size.rows);
}

void Window::move_down(ScreenEffects& effects)
{
    if (cursor.row < size.rows)
        ++cursor.row;
    else
        effects.scroll_up(attribute);
}

void Window::write(std::string_view text, ScreenEffects& effects)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            move_down(effects);
        } else if (byte == '\r') {
            cursor.column = 1;
        } else {
            effects.put(cursor, glyph_for(byte), attribute);
            // At 80 columns, a glyph in column 80 makes this 81, which wraps now and scrolls from
            // the bottom row.
            if (++cursor.column > size.columns) {
                cursor.column = 1;
                move_down(effects);
            }
        }
    }
}

void Window::follow_terminal(std::string_view shown)
{
    // The terminal's tab stops as they are set at its reset.
    constexpr int tab_width = 8;
    // True while the last column is filled and the cursor still rests on it.
    bool wrap_pending = false;
    const auto next_row = [&] {
        cursor.column = 1;
        cursor.row = std::min(cursor.row + 1, size.rows);
        wrap_pending = false;
    };
    for (const char c : shown) {
        if (c == '\n') {
            next_row();
        } else if (c == '\r') {
            cursor.column = 1;
            wrap_pending = false;
        } else if (c == '\b') {
            cursor.column = std::max(cursor.column - 1, 1);
            wrap_pending = false;
        } else if (c == '\t') {
            // Column 8 goes to 9 and column 9 to 17; at 80 columns, column 80 gives 81, cut to 80.
            if (!wrap_pending)
                cursor.column = std::min((cursor.column - 1) / tab_width * tab_width + tab_width + 1, size.columns);
        } else if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') {
            // Other control characters show nothing and move nothing.
        } else {
            if (wrap_pending)
                next_row();
            if (cursor.column < size.columns)
                ++cursor.column;
            else
                wrap_pending = true;
        }
    }
}

} // namespace dos::console
