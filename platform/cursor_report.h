// Picks a cursor position report (CPR, ECMA-48 8.3.14: ESC [ row ; column R)
// out of the bytes arriving on a terminal's input, where it may be preceded
// or followed by keys the user typed, a key's own control sequence among
// them. What else a terminal may send then is not taken for typed keys: a
// garbled report (ending in R, but without its two numbers) and the report
// to some other question (a control sequence with a private parameter, such
// as ESC [ ? 1 ; 2 c) are dropped.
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

class CursorReportReader {
public:
    // Takes the next input byte; true when it completes a report.
    bool feed(unsigned char byte);

    // The last report completed. Reports read before a question was asked
    // are not its answer, and a terminal answers in order: the last one is
    // where the cursor stands now.
    Position report() const { return report_; }

    // Ends the reading: what is held is dropped when it is the beginning of
    // a report cut short (ESC [ and digits, with at most one ;), and given
    // up as typed bytes otherwise (a lone ESC, a key's control sequence).
    void end_input();

    // Every byte that was neither a report nor dropped, in the order of arrival.
    std::string typed;

private:
    void give_up();

    enum class State { ground, escape, sequence };
    State state_ = State::ground;
    // The bytes since ESC, while they may still be a terminal's.
    std::string held_;
    Position report_;
};

} // namespace dos::console
