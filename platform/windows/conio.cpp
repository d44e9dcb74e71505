// The console library on the Windows console. The console's screen buffer
// is the video memory: every write reads the cursor and the visible window
// afresh, puts its characters into the buffer's cells in their attribute and
// leaves the console's own default attributes alone.
#include "conio.h"

#include "console_library.h"
#include "console_modes.h"
#include "plain_encoder.h"
#include "write_fully.h"

#include <string>
#include <vector>
#include <windows.h>

namespace dos {

namespace {

using console_library::window;

// Console output put into the screen buffer's cells. The text window's
// rows are the visible window's, its columns the buffer's whole width: the
// console's own output (standard output, the echo) returns to the buffer's
// column 0 at CR and wraps at its right edge, wherever the visible window
// stands across a wider buffer, and both routes share one cursor and one
// line. The window's origin in the buffer moves down when a scroll can keep
// what leaves its top row. What the buffer does not take is lost, as on a
// screen, whose video memory tells no program of a failed write: the
// results of these writes are left unread.
class ScreenBuffer final : public console::ScreenEffects {
public:
    ScreenBuffer(HANDLE buffer, const CONSOLE_SCREEN_BUFFER_INFO& info, bool each_character)
        : buffer_(buffer), each_character_(each_character), buffer_size_(info.dwSize), window_(info.srWindow)
    {
    }

    void put(console::Position at, unsigned char glyph, std::uint8_t attribute) override
    {
        const COORD cell = cell_of(at);
        if (each_character_) {
            // As the BIOS does it: the cursor goes to the cell, then the
            // character and its attribute are written there.
            static_cast<void>(SetConsoleCursorPosition(buffer_, cell));
            const WCHAR character = glyph;
            const WORD cell_attribute = attribute;
            DWORD written = 0;
            static_cast<void>(WriteConsoleOutputCharacterW(buffer_, &character, 1, cell, &written));
            static_cast<void>(WriteConsoleOutputAttribute(buffer_, &cell_attribute, 1, cell, &written));
            return;
        }
        CHAR_INFO composed{};
        composed.Char.UnicodeChar = glyph;
        composed.Attributes = attribute;
        if (runs_.empty() || runs_.back().start.Y != cell.Y ||
            runs_.back().start.X + static_cast<SHORT>(runs_.back().cells.size()) != cell.X)
            runs_.push_back({cell, {}});
        runs_.back().cells.push_back(composed);
    }

    void scroll_up(std::uint8_t attribute) override
    {
        write_composed();
        CHAR_INFO blank{};
        blank.Char.UnicodeChar = L' ';
        blank.Attributes = attribute;
        if (window_.Bottom + 1 < buffer_size_.Y) {
            // Rows to spare below: the window moves down onto the next row,
            // and its top row stays in the scrollback above it.
            SMALL_RECT moved = window_;
            ++moved.Top;
            ++moved.Bottom;
            if (SetConsoleWindowInfo(buffer_, TRUE, &moved)) {
                window_ = moved;
                blank_bottom_row(attribute);
                return;
            }
        }
        // Otherwise (the window at the buffer's end, or one that cannot
        // move) the buffer down to the window's bottom moves up a row, its
        // top row dropping out of the scrollback, and the bottom row left
        // behind is blanked. Rows 1 on go onto row 0, rather than rows 0 on
        // onto row -1: the same on Windows, and wine takes no destination
        // above the buffer's top. A buffer one row high has no rows to move
        // (and a scroll refuses an empty source): its row is only blanked.
        if (window_.Bottom == 0) {
            blank_bottom_row(attribute);
            return;
        }
        const SMALL_RECT below_top{0, 1, static_cast<SHORT>(buffer_size_.X - 1), window_.Bottom};
        static_cast<void>(ScrollConsoleScreenBufferW(buffer_, &below_top, nullptr, COORD{0, 0}, &blank));
    }

    // The write ends with the cursor at `cursor`, all of it in the buffer.
    void end_write(console::Position cursor)
    {
        write_composed();
        static_cast<void>(SetConsoleCursorPosition(buffer_, cell_of(cursor)));
    }

private:
    struct Run {
        COORD start;
        std::vector<CHAR_INFO> cells;
    };

    COORD cell_of(console::Position at) const
    {
        return {static_cast<SHORT>(at.column - 1), static_cast<SHORT>(window_.Top + at.row - 1)};
    }

    void blank_bottom_row(std::uint8_t attribute)
    {
        const COORD row_start{0, window_.Bottom};
        const auto cells = static_cast<DWORD>(buffer_size_.X);
        DWORD filled = 0;
        static_cast<void>(FillConsoleOutputCharacterW(buffer_, L' ', cells, row_start, &filled));
        static_cast<void>(FillConsoleOutputAttribute(buffer_, attribute, cells, row_start, &filled));
    }

    void write_composed()
    {
        for (Run& run : runs_) {
            const SHORT length = static_cast<SHORT>(run.cells.size());
            SMALL_RECT region{run.start.X, run.start.Y, static_cast<SHORT>(run.start.X + length - 1), run.start.Y};
            static_cast<void>(WriteConsoleOutputW(buffer_, run.cells.data(), COORD{length, 1}, COORD{0, 0}, &region));
        }
        runs_.clear();
    }

    HANDLE buffer_;
    bool each_character_;
    COORD buffer_size_;
    SMALL_RECT window_;
    // The cells of a composed write, one run per row-long stretch of them.
    std::vector<Run> runs_;
};

// Without a console the text goes to standard error as plain text, taking
// the screen as 80 by 25 with the cursor where the last write left it.
void write_plain(const std::string& text)
{
    console::PlainEncoder encoder(window.size, window.cursor);
    window.write(text, encoder);
    encoder.end_write(window.cursor, window.attribute);
    // What cannot be written is lost, as on a screen; the run's exit status
    // tells only of standard output.
    static_cast<void>(write_fully(GetStdHandle(STD_ERROR_HANDLE), encoder.take()));
}

// A cursor outside the visible window (the view was scrolled away from it,
// or a console left it behind) gets the window moved over it, by as little
// as that takes, as the console does for its own output.
void bring_window_to_cursor(HANDLE buffer, CONSOLE_SCREEN_BUFFER_INFO& info)
{
    const auto distance = [](SHORT at, SHORT first, SHORT last) {
        return static_cast<SHORT>(at < first ? at - first : at > last ? at - last : 0);
    };
    const SHORT right = distance(info.dwCursorPosition.X, info.srWindow.Left, info.srWindow.Right);
    const SHORT down = distance(info.dwCursorPosition.Y, info.srWindow.Top, info.srWindow.Bottom);
    if (right == 0 && down == 0)
        return;
    SMALL_RECT moved = info.srWindow;
    moved.Left += right;
    moved.Right += right;
    moved.Top += down;
    moved.Bottom += down;
    if (SetConsoleWindowInfo(buffer, TRUE, &moved))
        info.srWindow = moved;
}

} // namespace

void console_library::write(const std::string& text)
{
    const HANDLE buffer = console_modes::screen_buffer();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (buffer == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(buffer, &info)) {
        write_plain(text);
        return;
    }
    bring_window_to_cursor(buffer, info);
    const SMALL_RECT& shown = info.srWindow;
    window.size = {info.dwSize.X, shown.Bottom - shown.Top + 1};
    window.place_cursor({info.dwCursorPosition.X + 1, info.dwCursorPosition.Y - shown.Top + 1});

    ScreenBuffer screen(buffer, info, directvideo == 0);
    window.write(text, screen);
    screen.end_write(window.cursor);
}

} // namespace dos
