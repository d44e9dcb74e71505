// A terminal emulator (libvterm) that keeps every byte sent to it, cut into
// the characters and control sequences that make it up, and notes for each
// one whether it changed anything on the terminal.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace newline_test::bytes {

// Who produced bytes that reach the terminal: the program, or the terminal's
// line discipline echoing what was typed.
enum class Origin { program, echo };

enum class Kind {
    glyph,      // a printable character
    motion,     // a C0 control or an ESC or CSI sequence that only moves the cursor
    rendition,  // SGR
    erasure,    // EL, ED, ECH
    query,      // DSR: asks the terminal for an answer
    other,
};

struct Sequence {
    Origin origin;
    Kind kind;
    std::string bytes;
    // After it, the cursor stands where it stood, on the same side of a
    // pending wrap, no line has scrolled, the pen is unchanged and, for an
    // erasure, the cursor's row holds what it held. Never set for a glyph.
    bool changed_nothing;
};

class RecordingTerminal {
public:
    // The cursor starts at `column`, `row` (from 1) of a blank screen.
    RecordingTerminal(int columns, int rows, int column = 1, int row = 1);
    ~RecordingTerminal();
    RecordingTerminal(const RecordingTerminal&) = delete;
    RecordingTerminal& operator=(const RecordingTerminal&) = delete;

    // A sequence may be cut across calls of the same origin.
    void feed(std::string_view bytes, Origin origin);
    // Takes a sequence still cut off at the end of what was sent as it stands.
    void end();

    const std::vector<Sequence>& sequences() const { return sequences_; }

private:
    struct State;

    void take(Kind kind, Origin origin);

    std::unique_ptr<State> state_;
    std::vector<Sequence> sequences_;
    std::string pending_;
    Origin pending_origin_ = Origin::program;
};

// Counts the sequences of one origin and kind; with `only_changing_nothing`,
// those of them that changed nothing.
int count(const std::vector<Sequence>& sequences, Origin origin, Kind kind, bool only_changing_nothing = false);

} // namespace newline_test::bytes
