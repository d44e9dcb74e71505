#include "cursor_report.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace dos::console {

namespace {

constexpr unsigned char escape = 0x1B;

// No screen has more rows or columns than five digits count; a report with
// a longer number is garbled.
constexpr std::size_t max_digits = 5;
// How long a sequence may grow before it is given up as typed bytes: room
// for a garbled report with numbers of twenty digits and a page number, and
// little enough that a flood of digits is not held.
constexpr std::size_t max_held = 64;
// The longest control string held: room for any colour or title report, and
// little enough that keys typed after a lone Alt-] come out soon. A control
// sequence with a private parameter, which no key sends, may grow as long:
// some terminals list dozens of features in their device attributes.
constexpr std::size_t max_string = 512;

constexpr unsigned char bell = 0x07;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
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

// Whether `sequence`, ending in a final byte, is a report that terminals
// send with numbers and no private parameter: a status report (n), a window
// report (t), the terminal's parameters (x). No key ends with these.
bool is_numbered_report(std::string_view sequence)
{
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    return !parameters.empty() && parameters.find_first_not_of("0123456789;") == std::string_view::npos &&
           std::string_view("ntx").find(sequence.back()) != std::string_view::npos;
}

// The bytes after ESC that open a control string that terminals answer
// with: OSC (]), DCS (P) and APC (_).
bool opens_string(unsigned char byte)
{
    return byte == ']' || byte == 'P' || byte == '_';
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
// numbers: one missing or longer than any screen is a report garbled on the
// way. A coordinate may be 0, from a terminal that counts from 0 (dvtm); a
// page, counted from 1 everywhere, may not.
std::optional<int> number_at(std::string_view text, std::size_t& at, bool may_be_zero)
{
    const std::size_t begin = at;
    int value = 0;
    while (at < text.size() && is_digit(text[at]) && at - begin < max_digits)
        value = value * 10 + (text[at++] - '0');
    if (at == begin || (value == 0 && !may_be_zero) || (at < text.size() && is_digit(text[at])))
        return std::nullopt;
    return value;
}

bool is_extended(std::string_view sequence)
{
    return sequence.size() > 2 && sequence[2] == '?';
}

// Whether `sequence`, ESC [ and what followed, could still become a report:
// digits and ;, at most one ; in a CPR and two in a DECXCPR.
bool begins_report(std::string_view sequence)
{
    if (sequence.size() < 2)
        return false;
    const bool extended = is_extended(sequence);
    const std::string_view rest = sequence.substr(extended ? 3 : 2);
    if (rest.find_first_not_of("0123456789;") != std::string_view::npos)
        return false;
    const auto semicolons = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), ';'));
    return semicolons <= (extended ? 2u : 1u);
}

// `sequence` is ESC [ and everything up to the R that closed it.
std::optional<Position> position_in(std::string_view sequence)
{
    const bool extended = is_extended(sequence);
    std::size_t at = extended ? 3 : 2;
    const auto row = number_at(sequence, at, true);
    if (!row || at == sequence.size() || sequence[at++] != ';')
        return std::nullopt;
    const auto column = number_at(sequence, at, true);
    if (!column)
        return std::nullopt;
    // DECXCPR's page, where the terminal sends one.
    if (extended && at < sequence.size() && sequence[at] == ';') {
        ++at;
        if (!number_at(sequence, at, false))
            return std::nullopt;
    }
    if (at != sequence.size())
        return std::nullopt;
    return Position{*column, *row};
}

} // namespace

bool sent_by_a_key(Position report)
{
    return report.row == 1 && report.column >= 2 && report.column <= 16;
}

void CursorReportReader::read(std::string_view input, std::vector<InputEvent>& events)
{
    for (const char c : input)
        feed(static_cast<unsigned char>(c), events);
}

void CursorReportReader::feed(unsigned char byte, std::vector<InputEvent>& events)
{
    // A report cut short by a control byte (the end of a line typed, say)
    // is dropped rather than given up as typed: no key sends the beginning
    // of a report and then a control.
    const bool control = byte < 0x20 || byte == 0x7F;
    // A key typed into a reply that a relay cut in two (Enter, say) is a key,
    // and the reply goes on after it, as a terminal's own parser executes a
    // control that comes inside a sequence: a private parameter tells a
    // reply, since no key sends one.
    if (control && byte != escape && state_ == State::sequence && is_private(held_)) {
        add_keys(std::string_view(reinterpret_cast<const char*>(&byte), 1), events);
        return;
    }
    if (control && holds_report_start()) {
        held_.clear();
        state_ = State::ground;
    }
    switch (state_) {
    case State::ground:
        break;
    case State::escape:
        if (byte == '[') {
            held_ += static_cast<char>(byte);
            state_ = State::sequence;
            return;
        }
        if (opens_string(byte)) {
            held_ += static_cast<char>(byte);
            state_ = State::string;
            return;
        }
        break;
    case State::sequence:
        if (byte == 'R') {
            if (const auto position = position_in(held_))
                events.push_back({is_extended(held_) ? InputEvent::Kind::extended_report
                                                     : InputEvent::Kind::cursor_report,
                                  *position});
            held_.clear();
            state_ = State::ground;
            return;
        }
        // Held on past a final byte that no key ends with: a garbled report
        // may have letters where its numbers should be, and is known by its
        // closing R.
        if (is_printable(byte) && held_.size() < (is_private(held_) ? max_string : max_held)) {
            held_ += static_cast<char>(byte);
            if (is_final(byte) && (is_private(held_) || is_numbered_report(held_))) {
                if (byte == 'c' && is_extended(held_))
                    events.push_back({InputEvent::Kind::attributes});
                held_.clear();
                state_ = State::ground;
                return;
            }
            if (is_final(byte) && is_key(held_))
                give_up(events);
            return;
        }
        break;
    case State::string:
        if (byte == bell && held_[1] == ']') {
            held_.clear();
            state_ = State::ground;
            return;
        }
        if (byte == escape) {
            held_ += static_cast<char>(byte);
            state_ = State::string_escape;
            return;
        }
        if ((is_printable(byte) || byte >= 0x80) && held_.size() < max_string) {
            held_ += static_cast<char>(byte);
            return;
        }
        break;
    case State::string_escape:
        // ST, the string terminator ESC \, ends it.
        if (byte == '\\') {
            held_.clear();
            state_ = State::ground;
            return;
        }
        // Not the terminator: the string was no terminal's, and its ESC
        // begins something new.
        held_.pop_back();
        give_up(events);
        held_ += static_cast<char>(escape);
        state_ = State::escape;
        feed(byte, events);
        return;
    }
    give_up(events);
    if (byte == escape) {
        held_ += static_cast<char>(byte);
        state_ = State::escape;
    } else {
        add_keys(std::string_view(reinterpret_cast<const char*>(&byte), 1), events);
    }
}

bool CursorReportReader::holds_report_start() const
{
    return state_ == State::sequence && begins_report(held_);
}

bool CursorReportReader::holds_reply_start() const
{
    return holds_report_start() || (state_ == State::sequence && is_private(held_)) || state_ == State::string ||
           state_ == State::string_escape;
}

void CursorReportReader::end_input(std::vector<InputEvent>& events)
{
    if (holds_reply_start() && state_ == State::sequence)
        held_.clear();
    give_up(events);
}

void CursorReportReader::give_up(std::vector<InputEvent>& events)
{
    // A sequence with a private parameter is a reply, garbled or cut, never
    // keys: dropped, so that keys typed into it keep their order.
    if (state_ != State::sequence || !is_private(held_))
        add_keys(held_, events);
    held_.clear();
    state_ = State::ground;
}

void CursorReportReader::add_keys(std::string_view keys, std::vector<InputEvent>& events)
{
    if (keys.empty())
        return;
    if (!events.empty() && events.back().kind == InputEvent::Kind::keys)
        events.back().keys += keys;
    else
        events.push_back({InputEvent::Kind::keys, {}, std::string(keys)});
}

} // namespace dos::console
