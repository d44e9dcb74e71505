// Picks a cursor position report (CPR, ECMA-48 8.3.14: ESC [ row ; column R)
// out of the bytes arriving on a terminal's input, where it may be preceded
// or followed by keys the user typed.
#pragma once

#include "console_core.h"

#include <optional>
#include <string>

namespace dos::console {

class CursorReportReader {
public:
    // Takes the next input byte; true when it completes a report.
    bool feed(unsigned char byte);

    // The last report completed.
    Position report() const { return report_; }

    // Ends the reading: bytes held as the possible start of a report are
    // given up as typed bytes.
    void finish();

    // Every byte that was not part of a report, in the order of arrival.
    std::string typed;

private:
    enum class State { ground, escape, row, column };
    void give_up();
    // A number past this many digits is no report a terminal would send.
    static constexpr int max_digits = 5;

    State state_ = State::ground;
    std::string held_;
    int row_ = 0;
    int column_ = 0;
    int digits_ = 0;
    Position report_;
};

} // namespace dos::console
