/*
 * Cuts the bytes fed to it into single characters and control sequences and plays each one into a
 * libvterm emulator, recording whether the terminal looks the same afterwards. Bytes gather in a
 * pending string until a sequence is complete. The emulator is then photographed, given the
 * sequence and photographed again, and the two pictures are compared in the way that suits the
 * sequence's kind. A sequence still incomplete stays pending across calls, so the end of input has
 * to be signalled before the record is read, or that last piece is missing from it.
 */
#include "bytes_terminal.h"

#include "emulator.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace newline_test::bytes {

namespace {

constexpr char escape = '\x1b';

bool same_colour(const VTermColor& a, const VTermColor& b)
{
    // The type is compared first, so that testing `a` alone then tells which member of both unions
    // holds the value.
    if (a.type != b.type)
        return false;
    if (VTERM_COLOR_IS_INDEXED(&a))
        return a.indexed.idx == b.indexed.idx;
    return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// Attributes and colours count as well as characters: two blanks on different backgrounds are
// different cells.
bool same_cell(const VTermScreenCell& a, const VTermScreenCell& b)
{
    return std::equal(std::begin(a.chars), std::end(a.chars), std::begin(b.chars)) && a.width == b.width &&
           a.attrs.bold == b.attrs.bold && a.attrs.underline == b.attrs.underline &&
           a.attrs.italic == b.attrs.italic && a.attrs.blink == b.attrs.blink &&
           a.attrs.reverse == b.attrs.reverse && a.attrs.strike == b.attrs.strike &&
           a.attrs.font == b.attrs.font && same_colour(a.fg, b.fg) && same_colour(a.bg, b.bg);
}

constexpr std::array pen_attributes = {
    VTERM_ATTR_BOLD,  VTERM_ATTR_UNDERLINE, VTERM_ATTR_ITALIC,     VTERM_ATTR_BLINK,      VTERM_ATTR_REVERSE,
    VTERM_ATTR_STRIKE, VTERM_ATTR_FONT,     VTERM_ATTR_FOREGROUND, VTERM_ATTR_BACKGROUND,
};

// Which kind a control sequence is, by its final byte.
Kind kind_of_csi(char final_byte)
{
    switch (final_byte) {
    case 'm':
        return Kind::rendition;
    case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G':
    case 'H': case 'f': case 'd': case 'e': case 'a': case '`':
        return Kind::motion;
    case 'K': case 'J': case 'X':
        return Kind::erasure;
    case 'n':
        return Kind::query;
    default:
        return Kind::other;
    }
}

} // namespace

struct RecordingTerminal::State {
    struct Snapshot {
        VTermPos cursor;
        bool past_last_column;
        int lines_scrolled;
        std::array<VTermValue, pen_attributes.size()> pen;
    };

    vterm::Emulator emulator;
    int columns;
    int rows;
    int lines_scrolled = 0;
    // libvterm keeps its pending wrap to itself: a glyph written in the last
    // column leaves the cursor there, and the next glyph wraps first.
    bool past_last_column = false;

    // The pending wrap and the scroll count come from this struct's own bookkeeping, the rest from
    // libvterm.
    Snapshot snapshot() const
    {
        Snapshot s{};
        vterm_state_get_cursorpos(emulator.state(), &s.cursor);
        s.past_last_column = past_last_column;
        s.lines_scrolled = lines_scrolled;
        for (std::size_t i = 0; i < pen_attributes.size(); ++i)
            vterm_state_get_penattr(emulator.state(), pen_attributes[i], &s.pen[i]);
        return s;
    }

    std::vector<VTermScreenCell> cells() const
    {
        std::vector<VTermScreenCell> all(static_cast<std::size_t>(columns * rows));
        // The emulator's cells are asked for from 1, column first, while the vector is row by row
        // from 0: with 80 columns, index 82 holds the cell {3, 2}.
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                all[static_cast<std::size_t>(row * columns + column)] = emulator.cell({column + 1, row + 1});
        return all;
    }

    static bool same_pen(const Snapshot& a, const Snapshot& b)
    {
        for (std::size_t i = 0; i < pen_attributes.size(); ++i) {
            // A pen value is a union: the two colours are read as colours, the other attributes as
            // numbers.
            const bool colour = pen_attributes[i] == VTERM_ATTR_FOREGROUND || pen_attributes[i] == VTERM_ATTR_BACKGROUND;
            if (colour ? !same_colour(a.pen[i].color, b.pen[i].color) : a.pen[i].number != b.pen[i].number)
                return false;
        }
        return true;
    }

    // The scroll count matters for a line feed on the bottom row, which can leave the cursor's
    // position as it was although the screen moved up.
    static bool same_place(const Snapshot& a, const Snapshot& b)
    {
        return a.cursor.row == b.cursor.row && a.cursor.col == b.cursor.col &&
               a.past_last_column == b.past_last_column && a.lines_scrolled == b.lines_scrolled;
    }

    static int count_scroll(int, const VTermScreenCell*, void* user)
    {
        ++static_cast<State*>(user)->lines_scrolled;
        return 1;
    }
};

RecordingTerminal::RecordingTerminal(int columns, int rows, int column, int row)
    : state_(new State{.emulator{columns, rows}, .columns = columns, .rows = rows})
{
    State& s = *state_;
    // Static because libvterm keeps the pointer and not a copy. All terminals can share the table,
    // since each passes its own State as the user pointer.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.sb_pushline = &State::count_scroll;
        return c;
    }();
    vterm_screen_set_callbacks(s.emulator.screen(), &callbacks, &s);
    // Sent straight to the emulator, not through feed(), so that the placement does not appear
    // among the recorded sequences.
    s.emulator.receive("\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H');
}

// Defined here, where State is complete, as the unique_ptr's deleter requires.
RecordingTerminal::~RecordingTerminal() = default;

void RecordingTerminal::feed(std::string_view bytes, Origin origin)
{
    // A sequence cannot continue in bytes of another origin. What is pending is closed first,
    // while `pending_origin_` still names the side that sent it.
    if (pending_origin_ != origin)
        end();
    pending_origin_ = origin;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (pending_.empty()) {
            pending_ += byte;
            if (byte == escape)
                continue;
            if (b < 0x20 || b == 0x7f) {
                const bool moves = byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t' || byte == '\v' ||
                                   byte == '\f';
                take(moves ? Kind::motion : Kind::other, origin);
            } else {
                take(Kind::glyph, origin);
            }
            continue;
        }
        pending_ += byte;
        if (pending_.size() == 2) {
            // An intermediate byte, as the ( of ESC ( B, means that a final byte is still to come.
            if (byte == '[' || byte == ']' || (b >= 0x20 && b <= 0x2f))
                continue;
            // IND, NEL, RI
            take(byte == 'D' || byte == 'E' || byte == 'M' ? Kind::motion : Kind::other, origin);
        } else if (pending_[1] == '[') {
            // Parameter bytes lie below 0x40: in ESC [ 1 ; 5 H only the H (0x48) completes the
            // sequence.
            if (b >= 0x40 && b <= 0x7e)
                take(kind_of_csi(byte), origin);
        } else if (pending_[1] == ']') {
            // An OSC string runs until BEL or ESC \, so the byte before a backslash decides
            // whether it ends here.
            if (byte == '\a' || (byte == '\\' && pending_[pending_.size() - 2] == escape))
                take(Kind::other, origin);
        } else if (b >= 0x30 && b <= 0x7e) {
            take(Kind::other, origin);
        }
    }
}

void RecordingTerminal::end()
{
    if (!pending_.empty())
        take(Kind::other, pending_origin_);
}

void RecordingTerminal::take(Kind kind, Origin origin)
{
    State& s = *state_;
    const State::Snapshot before = s.snapshot();
    // Copying the whole screen is needed for erasures alone; other kinds are judged by the cursor
    // or the pen.
    const std::vector<VTermScreenCell> cells_before = kind == Kind::erasure ? s.cells() : std::vector<VTermScreenCell>{};
    s.emulator.receive(pending_);
    if (kind == Kind::glyph) {
        VTermPos after;
        vterm_state_get_cursorpos(s.emulator.state(), &after);
        // With 80 columns, a glyph written at column 79 (from 0) that leaves the cursor at 79 sets
        // the flag. The next glyph finds it set and clears it, having wrapped.
        s.past_last_column = !before.past_last_column && before.cursor.col == s.columns - 1 &&
                             after.col == s.columns - 1;
    } else if (kind != Kind::rendition && kind != Kind::query) {
        // Erasures clear the flag too, so one sent during a pending wrap counts as a change even
        // if no cell differs.
        s.past_last_column = false;
    }
    const State::Snapshot after = s.snapshot();

    // Stays false for glyphs, queries and other sequences, which are not compared.
    bool changed_nothing = false;
    switch (kind) {
    case Kind::motion:
        changed_nothing = State::same_place(before, after);
        break;
    case Kind::rendition:
        changed_nothing = State::same_pen(before, after);
        break;
    case Kind::erasure: {
        const std::vector<VTermScreenCell> cells_after = s.cells();
        changed_nothing = State::same_place(before, after) &&
                          std::equal(cells_before.begin(), cells_before.end(), cells_after.begin(), same_cell);
        break;
    }
    default:
        break;
    }
    // The exchange empties `pending_` as it hands the bytes over, so the next byte fed starts a
    // new sequence.
    sequences_.push_back({origin, kind, std::exchange(pending_, {}), changed_nothing});
}

int count(const std::vector<Sequence>& sequences, Origin origin, Kind kind, bool only_changing_nothing)
{
    return static_cast<int>(std::count_if(sequences.begin(), sequences.end(), [&](const Sequence& s) {
        return s.origin == origin && s.kind == kind && (!only_changing_nothing || s.changed_nothing);
    }));
}

} // namespace newline_test::bytes
