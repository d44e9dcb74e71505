#include "cursor_report.h"

namespace dos::console {

namespace {

constexpr unsigned char escape = 0x1B;

bool is_digit(unsigned char byte)
{
    return byte >= '0' && byte <= '9';
}

} // namespace

bool CursorReportReader::feed(unsigned char byte)
{
    switch (state_) {
    case State::ground:
        break;
    case State::escape:
        if (byte == '[') {
            held_ += static_cast<char>(byte);
            state_ = State::row;
            row_ = column_ = digits_ = 0;
            return false;
        }
        break;
    case State::row:
    case State::column: {
        int& number = state_ == State::row ? row_ : column_;
        if (is_digit(byte) && digits_ < max_digits) {
            number = number * 10 + (byte - '0');
            ++digits_;
            held_ += static_cast<char>(byte);
            return false;
        }
        if (byte == ';' && state_ == State::row) {
            state_ = State::column;
            digits_ = 0;
            held_ += static_cast<char>(byte);
            return false;
        }
        if (byte == 'R' && state_ == State::column) {
            // An omitted parameter means 1.
            report_ = {column_ == 0 ? 1 : column_, row_ == 0 ? 1 : row_};
            held_.clear();
            state_ = State::ground;
            return true;
        }
        break;
    }
    }
    give_up();
    if (byte == escape) {
        held_ += static_cast<char>(byte);
        state_ = State::escape;
    } else {
        typed += static_cast<char>(byte);
    }
    return false;
}

void CursorReportReader::finish()
{
    give_up();
}

void CursorReportReader::give_up()
{
    typed += held_;
    held_.clear();
    state_ = State::ground;
}

} // namespace dos::console
