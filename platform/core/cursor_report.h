// Picks cursor position reports out of the bytes arriving on a terminal's
// input, where they may be preceded or followed by keys the user typed, a
// key's own control sequence among them. Two forms are read: CPR (ECMA-48
// 8.3.14, ESC [ row ; column R), which a modified F3 key also sends (xterm:
// Shift-F3 is ESC [ 1 ; 2 R, never with a 0), and DEC's extended report
// DECXCPR (ESC [ ? row ; column R, with a page number after the column on
// some terminals), which no key sends. Row and column count from 1, or from
// 0 on a terminal that counts so. What else a terminal may send then is not
// taken for typed keys: a garbled report (ending in R, but without its two
// numbers, with a number of more than five digits, or with a page of 0) and
// the reports to other questions, which no key sends, are dropped: a
// control sequence with a private parameter (such as the device attributes
// ESC [ ? 1 ; 2 c), one with numbers that ends in n, t or x (a status
// report ESC [ 0 n, a window report ESC [ 8 ; 25 ; 80 t), and a whole
// control string (an OSC colour report ESC ] 11 ; rgb:... ended by BEL or
// ESC \, or a DCS or APC one).
#pragma once

#include "console_core.h"

#include <string>
#include <string_view>
#include <vector>

namespace dos::console {

// The final bytes that cursor, editing and function keys end their control
// sequences with (ESC [, numbers and ;, then one of these): xterm and VT220
// keyboards use the capitals and ~, rxvt the lower-case letters for shifted
// arrows and ^ and @ for keys with Ctrl or Ctrl and Shift.
inline constexpr std::string_view key_final_bytes = "ABCDEFGHPQSZabcd~^@";

// How a terminal counts the rows and columns of its reports, as its
// description says (terminfo's u6, with %i where it counts from 1).
enum class Counting { unknown, from_one, from_zero };

// A CPR that a key also sends: row 1 and a column from 2 to 16, an F3 key
// with modifiers (never with a 0).
bool sent_by_a_key(Position report);

// What the reader found in the input, in the order it came.
struct InputEvent {
    enum class Kind {
        // Bytes typed, in `keys`.
        keys,
        // A CPR, `at` as the terminal sent it.
        cursor_report,
        // A DECXCPR, which no key sends.
        extended_report,
        // The answer to the question for the device attributes (DA).
        attributes,
    };
    Kind kind;
    Position at{};
    std::string keys{};
};

class CursorReportReader {
public:
    // Reads `input`, adding to `events` what it completes; keys that come
    // together are one event.
    void read(std::string_view input, std::vector<InputEvent>& events);

    // Whether what is held may be the beginning of a reply: a report (ESC [,
    // an optional ?, and digits with at most two ;), another control
    // sequence with a private parameter, or a control string. Its rest may
    // still come.
    bool holds_reply_start() const;

    // Ends the reading: what is held is dropped when it is the beginning of
    // a reply cut short, and given up as keys otherwise (a lone ESC, a key's
    // control sequence, a control string not ended).
    void end_input(std::vector<InputEvent>& events);

private:
    void feed(unsigned char byte, std::vector<InputEvent>& events);
    bool holds_report_start() const;
    void give_up(std::vector<InputEvent>& events);
    static void add_keys(std::string_view keys, std::vector<InputEvent>& events);

    enum class State { ground, escape, sequence, string, string_escape };
    State state_ = State::ground;
    // The bytes since ESC, while they may still be a terminal's.
    std::string held_;
};

} // namespace dos::console
