#include "cursor_report.h"

#include <optional>
#include <string_view>

namespace dos::console {

namespace {

constexpr unsigned char escape = 0x1B;

// No screen has more rows or columns than five digits count.
constexpr std::size_t max_digits = 5;
// ESC [, two numbers and the ; between them: the most a report holds before its R.
constexpr std::size_t max_held = 2 + max_digits + 1 + max_digits;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_printable(unsigned char byte)
{
    return byte >= 0x20 && byte < 0x7F;
}

// The byte that ends a control sequence (ECMA-48 5.4).
bool is_final(unsigned char byte)
{
    return byte >= 0x40 && byte <= 0x7E;
}

// A parameter string that starts with one of < = > ? is private (ECMA-48
// 5.4.1): terminals use them in their reports, keys never do.
bool is_private(std::string_view sequence)
{
    return sequence.size() > 2 && sequence[2] >= '<' && sequence[2] <= '?';
}

// Whether `sequence`, ending in a final byte, is what a key sends: ESC [,
// numbers and ;, then a final that a key ends with, or ESC [ [ and A to E
// (the Linux console's F1 to F5).
bool is_key(std::string_view sequence)
{
    const char final = sequence.back();
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    if (parameters == "[")
        return final >= 'A' && final <= 'E';
    return parameters.find_first_not_of("0123456789;") == std::string_view::npos &&
           key_final_bytes.find(final) != std::string_view::npos;
}

// The number at `at`, moving `at` past it. Terminals always send both
// numbers, counted from 1: one missing or zero is a report garbled on the way.
std::optional<int> number_at(std::string_view text, std::size_t& at)
{
    const std::size_t begin = at;
    int value = 0;
    while (at < text.size() && is_digit(text[at]) && at - begin < max_digits)
        value = value * 10 + (text[at++] - '0');
    if (at == begin || value == 0 || (at < text.size() && is_digit(text[at])))
        return std::nullopt;
    return value;
}

// Whether `sequence`, ESC [ and what followed, could still become a report.
bool begins_report(std::string_view sequence)
{
    const std::string_view rest = sequence.substr(2);
    const std::size_t semicolon = rest.find(';');
    const auto digits_only = [](std::string_view text) {
        return text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (semicolon == std::string_view::npos)
        return digits_only(rest);
    return digits_only(rest.substr(0, semicolon)) && digits_only(rest.substr(semicolon + 1));
}

// `sequence` is ESC [ and everything up to the R that closed it.
std::optional<Position> position_in(std::string_view sequence)
{
    std::size_t at = 2;
    const auto row = number_at(sequence, at);
    if (!row || at == sequence.size() || sequence[at++] != ';')
        return std::nullopt;
    const auto column = number_at(sequence, at);
    if (!column || at != sequence.size())
        return std::nullopt;
    return Position{*column, *row};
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
            state_ = State::sequence;
            return false;
        }
        break;
    case State::sequence:
        if (byte == 'R') {
            const auto position = position_in(held_);
            held_.clear();
            state_ = State::ground;
            if (position)
                report_ = *position;
            return position.has_value();
        }
        // Held on past a final byte that no key ends with: a garbled report
        // may have letters where its numbers should be, and is known by its
        // closing R.
        if (is_printable(byte) && held_.size() < max_held) {
            held_ += static_cast<char>(byte);
            if (is_final(byte) && is_private(held_)) {
                held_.clear();
                state_ = State::ground;
            } else if (is_final(byte) && is_key(held_)) {
                give_up();
            }
            return false;
        }
        break;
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

void CursorReportReader::end_input()
{
    if (state_ == State::sequence && begins_report(held_))
        held_.clear();
    give_up();
}

void CursorReportReader::give_up()
{
    typed += held_;
    held_.clear();
    state_ = State::ground;
}

} // namespace dos::console
