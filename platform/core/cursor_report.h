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

namespace dos::console {

// The final bytes that cursor, editing and function keys end their control
// sequences with (ESC [, numbers and ;, then one of these): xterm and VT220
// keyboards use the capitals and ~, rxvt the lower-case letters for shifted
// arrows and ^ and @ for keys with Ctrl or Ctrl and Shift.
inline constexpr std::string_view key_final_bytes = "ABCDEFGHPQSZabcd~^@";

// What an input byte completed.
enum class Completed {
    nothing,
    cursor_report,
    // The answer to the question for the device attributes (DA), which
    // every terminal answers, in the order it was asked.
    device_attributes,
};

class CursorReportReader {
public:
    // Takes the next input byte.
    Completed feed(unsigned char byte);

    // The last report completed, its numbers as the terminal sent them, and
    // whether it was DECXCPR.
    Position report() const { return report_; }
    bool extended() const { return extended_; }
    // Whether the last report, a CPR, is also what a key sends: row 1 and a
    // column from 2 to 16, an F3 key with modifiers.
    bool could_be_key() const;

    // Whether what is held is the beginning of a report (ESC [, an optional
    // ?, and digits with at most two ;): the rest of it may still come.
    bool holds_report_start() const;
    // Whether what is held is the beginning of a control string.
    bool holds_string_start() const { return state_ == State::string || state_ == State::string_escape; }

    // Ends the reading: what is held is dropped when it is the beginning of
    // a report cut short, and given up as typed bytes otherwise (a lone ESC,
    // a key's control sequence, a control string not ended).
    void end_input();

    // Every byte that was neither a report nor dropped, in the order of arrival.
    std::string typed;

private:
    void give_up();

    enum class State { ground, escape, sequence, string, string_escape };
    State state_ = State::ground;
    // The bytes since ESC, while they may still be a terminal's.
    std::string held_;
    Position report_;
    bool extended_ = false;
};

} // namespace dos::console
