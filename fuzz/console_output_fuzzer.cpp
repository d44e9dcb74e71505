// Arbitrary console output, in windows of any size and from any start,
// through the console window and the VT encoder into a real terminal
// emulator (libvterm). The window must keep its cursor and its puts inside;
// the encoder must send only glyphs, CR and the escape sequences it means to,
// and never leave a wrap pending; and the emulator's screen must come out,
// cell by cell, as the window's effects describe it, with the emulator's
// cursor where the window's stands. Every write is encoded twice, for a
// terminal with back-colour erase and for one without, each shown on an
// emulator of its own.
#include "console_core.h"
#include "emulator.h"
#include "require.h"
#include "vt_encoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using dos::console::Colours;
using dos::console::Position;
using dos::console::ScreenEffects;
using dos::console::Size;
using dos::console::VtEncoder;
using dos::console::Window;

constexpr int max_columns = 300;
constexpr int max_rows = 100;
// How far outside the window a start cursor is tried.
constexpr int outside = 4;

bool inside(Position at, Size size)
{
    return at.column >= 1 && at.column <= size.columns && at.row >= 1 && at.row <= size.rows;
}

std::string place(Position at)
{
    return "\x1b[" + std::to_string(at.row) + ';' + std::to_string(at.column) + 'H';
}

// A cell as the window's effects leave it. A cell without an attribute has
// never been touched by the console and shows the terminal's own colours; a
// blank cell, cleared by a scroll, shows only its background.
struct Cell {
    unsigned char glyph = ' ';
    std::optional<std::uint8_t> attribute;
    bool blank = true;
};

// The screen that the window's effects describe.
class ExpectedScreen {
public:
    explicit ExpectedScreen(Size size) : size_(size), cells_(cell_count(size)) {}

    Cell& at(Position p) { return cells_[index(p)]; }
    const Cell& at(Position p) const { return cells_[index(p)]; }

    void scroll_up(std::uint8_t attribute)
    {
        cells_.erase(cells_.begin(), cells_.begin() + size_.columns);
        cells_.resize(cell_count(size_), Cell{' ', attribute, true});
    }

private:
    static std::size_t cell_count(Size size)
    {
        return static_cast<std::size_t>(size.columns) * static_cast<std::size_t>(size.rows);
    }
    std::size_t index(Position p) const
    {
        return static_cast<std::size_t>(p.row - 1) * static_cast<std::size_t>(size_.columns) +
               static_cast<std::size_t>(p.column - 1);
    }

    Size size_;
    std::vector<Cell> cells_;
};

// How the terminal shows a PC colour (0-15, or none for the terminal's own)
// given in the way the encoder was told to give colours.
bool shows(const VTermColor& colour, std::optional<int> pc_colour, bool foreground, Colours colours)
{
    if (!pc_colour)
        return foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour);
    if (colours == Colours::direct) {
        // The colour adapter's own shades.
        constexpr std::uint8_t shades[16][3] = {
            {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
            {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
            {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
            {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
        };
        const std::uint8_t* shade = shades[*pc_colour];
        return VTERM_COLOR_IS_RGB(&colour) && colour.rgb.red == shade[0] && colour.rgb.green == shade[1] &&
               colour.rgb.blue == shade[2];
    }
    // The terminal's palette puts red at 1 and blue at 4, the PC the other
    // way round; the bright colours follow at 8-15.
    constexpr int palette[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == palette[*pc_colour & 7] + (*pc_colour & 8);
}

class Terminal {
public:
    Terminal(Size size, Colours colours) : colours_(colours), emulator_(size.columns, size.rows) {}

    void receive(std::string_view bytes) { emulator_.receive(bytes); }

    Position cursor() const
    {
        const newline_test::vterm::Place cursor = emulator_.cursor();
        return {cursor.column, cursor.row};
    }

    // The whole screen, cell by cell: glyph, colours and blink.
    void require_shows(const ExpectedScreen& expected) const
    {
        for (int row = 1; row <= emulator_.rows(); ++row) {
            for (int column = 1; column <= emulator_.columns(); ++column)
                require_matches(emulator_.cell({column, row}), expected.at({column, row}), colours_);
        }
    }

private:
    static void require_matches(const VTermScreenCell& cell, const Cell& expected, Colours colours)
    {
        const char32_t glyph = newline_test::vterm::glyph(cell);
        require(glyph < 0x80 && glyph == expected.glyph, "each cell shows the glyph put there");
        const auto attribute = colours == Colours::none ? std::nullopt : expected.attribute;
        require(shows(cell.bg, attribute ? std::optional<int>((*attribute >> 4) & 7) : std::nullopt, false, colours),
                "each cell shows its attribute's background, or the terminal's own");
        if (expected.blank)
            return;
        require(shows(cell.fg, attribute ? std::optional<int>(*attribute & 15) : std::nullopt, true, colours),
                "each glyph shows its attribute's foreground, or the terminal's own");
        require(cell.attrs.blink == (attribute && (*attribute & 0x80) != 0),
                "a glyph blinks exactly when its attribute says so");
    }

    Colours colours_;
    newline_test::vterm::Emulator emulator_;
};

// Checks each effect as the window reports it, keeps the expected screen up
// to date and passes the effect on to the encoder.
class CheckedEffects final : public ScreenEffects {
public:
    CheckedEffects(const Window& window, std::string_view text, ExpectedScreen& screen,
                   std::array<VtEncoder*, 2> encoders)
        : window_(window), screen_(screen), encoders_(encoders)
    {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte != '\n' && byte != '\r')
                glyphs_ += static_cast<char>(byte >= 0x20 && byte < 0x7F ? byte : '?');
        }
    }

    void put(Position at, unsigned char glyph, std::uint8_t attribute) override
    {
        require(inside(at, window_.size), "every put is inside the window");
        require(at == window_.cursor, "a character goes where the cursor stands");
        require(glyph >= 0x20 && glyph < 0x7F, "every glyph put is printable ASCII");
        require(puts_ < glyphs_.size() && glyph == static_cast<unsigned char>(glyphs_[puts_]),
                "each byte but LF and CR is put in order, as itself when printable and as '?' otherwise");
        require(attribute == window_.attribute, "characters are put in the current attribute");
        ++puts_;
        if (!blank_.empty() && at.row == window_.size.rows)
            blank_[static_cast<std::size_t>(at.column - 1)] = false;
        screen_.at(at) = {glyph, attribute, false};
        for (VtEncoder* encoder : encoders_)
            encoder->put(at, glyph, attribute);
    }

    void scroll_up(std::uint8_t attribute) override
    {
        require(window_.cursor.row == window_.size.rows, "the window scrolls only on a move down from its bottom row");
        require(attribute == window_.attribute, "the row a scroll clears takes the current attribute");
        screen_.scroll_up(attribute);
        left_blank_ += static_cast<std::size_t>(std::count(blank_.begin(), blank_.end(), true));
        blank_.assign(static_cast<std::size_t>(window_.size.columns), true);
        for (VtEncoder* encoder : encoders_)
            encoder->scroll_up(attribute);
    }

    std::size_t puts() const { return puts_; }
    // The cells of the rows scrolled in that the write left blank.
    std::size_t left_blank() const
    {
        return left_blank_ + static_cast<std::size_t>(std::count(blank_.begin(), blank_.end(), true));
    }

    void require_all_put() const
    {
        require(puts_ == glyphs_.size(), "every byte but LF and CR is put");
    }

private:
    const Window& window_;
    ExpectedScreen& screen_;
    std::array<VtEncoder*, 2> encoders_;
    std::string glyphs_;
    std::size_t puts_ = 0;
    // The row last scrolled in: which of its cells are still blank.
    std::vector<bool> blank_;
    std::size_t left_blank_ = 0;
};

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The bytes of one write may hold only glyphs, CR, LF and the CSI sequences
// SGR, the reset of the new line mode, the relative moves CUU, CUD, CUF and
// CUB and, while the cursor is known, CUP (to a cell of the screen); each
// glyph is one put, or a space painted on a cell of a row that scrolled in
// that the write left blank; a glyph in the last column, which leaves
// the terminal with a wrap pending, is followed by a cursor motion, never by
// a glyph that the terminal would wrap by itself, and the write does not end
// with the wrap pending. Nothing is erased: without bce an erase shows the
// terminal's own background, and with it the scroll has filled the row already.
void require_well_formed(std::string_view bytes, Size screen, int start_column, std::size_t glyphs_expected,
                         bool cursor_known)
{
    std::size_t glyphs = 0;
    int column = start_column;
    bool wrap_pending = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            require(!wrap_pending, "no glyph is sent while a wrap is pending");
            ++glyphs;
            if (column < screen.columns)
                ++column;
            else
                wrap_pending = true;
            ++i;
            continue;
        }
        if (byte == '\r') {
            wrap_pending = false;
            column = 1;
            ++i;
            continue;
        }
        if (byte == '\n') {
            wrap_pending = false;
            ++i;
            continue;
        }
        require(byte == 0x1B, "no control byte is sent raw but CR, LF and ESC");
        require(i + 1 < bytes.size(), "no escape sequence is cut short");
        require(bytes[i + 1] == '[', "an escape sequence is CSI");
        std::size_t j = i + 2;
        std::vector<int> parameters{0};
        for (; j < bytes.size() && (is_digit(bytes[j]) || bytes[j] == ';'); ++j) {
            if (bytes[j] == ';')
                parameters.push_back(0);
            else if (parameters.back() < 100000)
                parameters.back() = parameters.back() * 10 + (bytes[j] - '0');
        }
        require(j < bytes.size(), "no CSI sequence is cut short");
        const std::string_view body = bytes.substr(i + 2, j - i - 2);
        switch (bytes[j]) {
        case 'H':
            require(cursor_known, "an unknown cursor is never placed absolutely");
            require(parameters.size() == 2 && parameters[0] >= 1 && parameters[0] <= screen.rows &&
                        parameters[1] >= 1 && parameters[1] <= screen.columns,
                    "CUP names a cell of the screen");
            wrap_pending = false;
            column = parameters[1];
            break;
        case 'A':
        case 'B':
        case 'C':
        case 'D': {
            require(parameters.size() == 1 && parameters[0] != 1 && parameters[0] < std::max(screen.columns, screen.rows),
                    "a relative move stays on the screen, with a count only above 1");
            const int distance = std::max(parameters[0], 1);
            if (bytes[j] == 'C')
                column = std::min(column + distance, screen.columns);
            else if (bytes[j] == 'D')
                column = std::max(column - distance, 1);
            wrap_pending = false;
            break;
        }
        case 'm':
            break;
        case 'l':
            require(body == "20", "the one mode reset is the new line mode's");
            break;
        default:
            require(false, "a CSI sequence is a cursor move, SGR or the new line mode's reset");
        }
        i = j + 1;
    }
    require(glyphs == glyphs_expected, "every put is sent as one glyph, every painted cell as one space");
    require(!wrap_pending, "no write ends with a wrap pending");
}

Position any_position(FuzzedDataProvider& input, Size size)
{
    const int column = input.ConsumeIntegralInRange(1 - outside, size.columns + outside);
    const int row = input.ConsumeIntegralInRange(1 - outside, size.rows + outside);
    return {column, row};
}

Size any_size(FuzzedDataProvider& input)
{
    const int columns = input.ConsumeIntegralInRange(1, max_columns);
    const int rows = input.ConsumeIntegralInRange(1, max_rows);
    return {columns, rows};
}

// Two terminals of the window's size, one told that it has bce and one
// told that it has not, each with the encoder of the run that writes to
// it, and the expected screen that both must show.
struct Display {
    Display(Size size, Position cursor, Colours colours)
        : colours(colours), terminals{Terminal(size, colours), Terminal(size, colours)},
          encoders{VtEncoder(size, cursor, colours), VtEncoder(size, cursor, colours)}, screen(size)
    {
        encoders[true].back_colour_erase = true;
    }
    Colours colours;
    // Indexed by whether the encoder takes the terminal to have bce.
    std::array<Terminal, 2> terminals;
    std::array<VtEncoder, 2> encoders;
    ExpectedScreen screen;

    void receive(std::string_view bytes)
    {
        for (Terminal& terminal : terminals)
            terminal.receive(bytes);
    }

    // Before the terminal shows something of its own, the library resets
    // the rendition that the console's writes left in force.
    void reset_rendition()
    {
        for (bool back_colour_erase : {false, true}) {
            VtEncoder& encoder = encoders[back_colour_erase];
            if (encoder.rendition_in_force())
                terminals[back_colour_erase].receive(dos::console::default_rendition);
            encoder.rendition_reset();
        }
    }
};

// Someone other than the console (standard output, the echo of typing) has
// put the cursor somewhere; the console takes it from there, brought inside.
void cursor_moved_elsewhere(Window& window, Display& display, Position to)
{
    display.reset_rendition();
    window.place_cursor(to);
    require(inside(window.cursor, window.size), "placing the cursor brings it inside the window");
    display.receive(place(window.cursor));
}

// One console write as the library makes it: the run's encoder, starting
// from the window's cursor, the window's effects through it, and the end of
// the write; then, if `then_standard_output`, a character of standard output
// where the write left the cursor.
void write(Window& window, Display& display, std::string_view text, bool cursor_known, bool then_standard_output)
{
    const int start_column = window.cursor.column;
    for (VtEncoder& encoder : display.encoders) {
        encoder.begin_write(window.size, window.cursor);
        encoder.cursor_known = cursor_known;
    }
    CheckedEffects effects(window, text, display.screen, {&display.encoders[0], &display.encoders[1]});
    window.write(text, effects);
    effects.require_all_put();
    require(inside(window.cursor, window.size), "a write leaves the cursor inside the window");

    for (bool back_colour_erase : {false, true}) {
        VtEncoder& encoder = display.encoders[back_colour_erase];
        Terminal& terminal = display.terminals[back_colour_erase];
        encoder.end_write(window.cursor, window.attribute);
        const std::string bytes = encoder.take();
        // Without bce the cells of each row scrolled in that the write left
        // blank are painted, where there are colours to paint them in.
        const std::size_t painted = back_colour_erase || display.colours == Colours::none ? 0 : effects.left_blank();
        require_well_formed(bytes, window.size, start_column, effects.puts() + painted, cursor_known);
        terminal.receive(bytes);
        require(terminal.cursor() == window.cursor, "the terminal's cursor ends where the window's stands");
        terminal.require_shows(display.screen);
    }
    if (!then_standard_output)
        return;
    // Standard output goes on from where the write ended, and must land
    // there, not on the next row as it would after a wrap left pending.
    display.reset_rendition();
    display.receive("#");
    display.screen.at(window.cursor) = {'#', std::nullopt, false};
    for (const Terminal& terminal : display.terminals)
        terminal.require_shows(display.screen);
    cursor_moved_elsewhere(window, display, window.cursor);
}

// What can happen between two console writes; kMaxValue is the name that
// FuzzedDataProvider::ConsumeEnum looks for.
enum class Step {
    // A write, and then standard output or not: the colours it leaves in
    // force hold for the next write where nothing comes between.
    write,
    set_attribute,
    cursor_moved_elsewhere,
    resize,
    // The terminal has told its cursor, or never did: the encoder moves
    // only relatively until it has.
    switch_cursor_known,
    kMaxValue = switch_cursor_known
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    Window window;
    window.size = any_size(input);
    window.attribute = input.ConsumeIntegral<std::uint8_t>();
    bool cursor_known = input.ConsumeBool();
    constexpr Colours any_colours[] = {Colours::none, Colours::sixteen, Colours::direct};
    const Colours colours = input.PickValueInArray(any_colours);
    window.place_cursor(any_position(input, window.size));
    auto display = std::make_unique<Display>(window.size, window.cursor, colours);
    display->receive(place(window.cursor));

    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeEnum<Step>()) {
        case Step::write: {
            const std::string text = input.ConsumeRandomLengthString();
            write(window, *display, text, cursor_known, input.ConsumeBool());
            break;
        }
        case Step::set_attribute:
            window.attribute = input.ConsumeIntegral<std::uint8_t>();
            break;
        case Step::cursor_moved_elsewhere:
            cursor_moved_elsewhere(window, *display, any_position(input, window.size));
            break;
        case Step::switch_cursor_known:
            cursor_known = !cursor_known;
            break;
        case Step::resize:
            // What a resized terminal shows is its own affair; the window
            // starts again on a cleared screen of the new size.
            window.size = any_size(input);
            window.place_cursor(any_position(input, window.size));
            display = std::make_unique<Display>(window.size, window.cursor, colours);
            display->receive(place(window.cursor));
            break;
        }
    }
    return 0;
}
