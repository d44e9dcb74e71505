// Arbitrary terminal input through the cursor reply reader:
// - every byte comes out typed, in a report or dropped; none is invented and
//   the order holds;
// - a report is exactly ESC [ row ; column R, or the extended ESC [ ? row ;
//   column R with an optional ; page of at least 1 before the R, and gives
//   those numbers, 0 from a terminal that counts from 0, and its kind;
// - every report that a terminal sends (two numbers of one to five digits)
//   is found, whatever came before it;
// - only what a terminal may have sent is dropped, never a key: a control
//   sequence (ECMA-48 5.4: ESC [, then bytes 0x20-0x3F, then a final byte
//   0x40-0x7E) with a private parameter, the answer to some other question;
//   or one with numbers and ; only that ends in n, t or x, a report that no
//   key sends; or ESC [ and printable bytes up to an R, a report that could
//   not be taken, unless they begin with a key's sequence; or either cut
//   short by the end of the input; or a whole control string, ESC ] (OSC),
//   ESC P (DCS) or ESC _ (APC), then printable bytes and bytes from 0x80 on,
//   ended by ESC \ or, for OSC, by BEL;
// - a device attributes report, ESC [ ? and bytes 0x20-0x3F, then c, is told.
#include "cursor_report.h"
#include "require.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using dos::console::CursorReportReader;
using dos::console::InputEvent;
using dos::console::Position;

constexpr char escape = '\x1b';

bool in_range(char c, int low, int high)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
}

bool is_digit(char c)
{
    return in_range(c, '0', '9');
}

bool is_printable(char c)
{
    return in_range(c, 0x20, 0x7E);
}

bool is_final(char c)
{
    return in_range(c, 0x40, 0x7E);
}

// `sequence`, ESC [ up to its final byte, is what a cursor or function key
// sends: numbers and ; before one of the finals that keys end with, or [ and
// A-E (the Linux console's F1-F5).
bool is_key(std::string_view sequence)
{
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    const char final = sequence.back();
    if (parameters == "[")
        return final >= 'A' && final <= 'E';
    return parameters.find_first_not_of("0123456789;") == std::string_view::npos &&
           dos::console::key_final_bytes.find(final) != std::string_view::npos;
}

// A report with numbers that no key sends: a status, window or parameters report.
bool is_numbered_report(std::string_view sequence)
{
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    return !parameters.empty() && parameters.find_first_not_of("0123456789;") == std::string_view::npos &&
           std::string_view("ntx").find(sequence.back()) != std::string_view::npos;
}

// Where the whole control string at `begin` ends, if it ends by `end`.
std::optional<std::size_t> end_of_string(std::string_view input, std::size_t begin, std::size_t end)
{
    const bool osc = input[begin + 1] == ']';
    for (std::size_t i = begin + 2; i < end && i - begin - 2 < 512; ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (osc && byte == 0x07)
            return i + 1;
        if (byte == escape)
            return i + 1 < end && input[i + 1] == '\\' ? std::optional<std::size_t>(i + 2) : std::nullopt;
        if (byte < 0x20 || byte == 0x7F)
            return std::nullopt;
    }
    return std::nullopt;
}

// Whether `text` is ESC [, an optional ?, and digits with at most one ;
// (two after the ?): the beginning of a report.
bool begins_report(std::string_view text)
{
    if (!text.starts_with("\x1b["))
        return false;
    const bool extended = text.size() > 2 && text[2] == '?';
    const std::string_view rest = text.substr(extended ? 3 : 2);
    return rest.find_first_not_of("0123456789;") == std::string_view::npos &&
           std::count(rest.begin(), rest.end(), ';') <= (extended ? 2 : 1);
}

// Whether `text` begins with a control sequence with a private parameter,
// which no key sends.
bool is_reply(std::string_view text)
{
    return text.size() > 2 && text.starts_with("\x1b[") && in_range(text[2], '<', '?');
}

// A control other than ESC, which inside a sequence with a private
// parameter, a reply, is a key typed into it.
bool is_inner_key(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 || byte == 0x7F) && byte != 0x1B;
}

// Whether the bytes from `begin` to `end` are all what a terminal may have
// sent in answer to the ask, so that dropping them loses no key.
bool droppable(std::string_view input, std::size_t begin, std::size_t end)
{
    // The end of the input cuts a sequence short, and so does a control byte
    // after the beginning of a report.
    const auto cut_short = [&](std::size_t at) {
        if (at != end)
            return false;
        // A reply is dropped whatever cuts it.
        if (end == input.size() || is_reply(input.substr(begin)))
            return true;
        const auto byte = static_cast<unsigned char>(input[end]);
        // Without the keys typed into it, where it is a reply.
        std::string held(input.substr(begin, end - begin));
        if (is_reply(held))
            std::erase_if(held, is_inner_key);
        return (byte < 0x20 || byte == 0x7F) && begins_report(held);
    };
    while (begin < end) {
        if (end - begin >= 2 && input[begin] == escape && std::string_view("]P_").find(input[begin + 1]) != std::string_view::npos) {
            const auto string_end = end_of_string(input, begin, end);
            if (!string_end)
                return false;
            begin = *string_end;
            continue;
        }
        if (end - begin < 2 || input.substr(begin, 2) != "\x1b[")
            return false;
        std::size_t i = begin + 2;
        const bool private_parameter = i < end && in_range(input[i], '<', '?');
        while (i < end && ((is_printable(input[i]) && !is_final(input[i])) || (private_parameter && is_inner_key(input[i]))))
            ++i;
        if (i == end)
            return cut_short(i);
        const auto byte = static_cast<unsigned char>(input[i]);
        if ((byte < 0x20 || byte == 0x7F) && begins_report(input.substr(begin, i - begin))) {
            begin = i;
            continue;
        }
        if (!is_final(input[i])) {
            // A reply given up is dropped whole, whatever ends it.
            if (!private_parameter)
                return false;
            begin = i;
            continue;
        }
        const std::string_view sequence = input.substr(begin, i + 1 - begin);
        const bool is_private = sequence.size() > 3 && in_range(sequence[2], '<', '?');
        if (!is_private && !is_numbered_report(sequence)) {
            if (is_key(sequence))
                return false;
            while (i < end && is_printable(input[i]) && input[i] != 'R')
                ++i;
            if (i == end)
                return cut_short(i);
            if (input[i] != 'R')
                return false;
        }
        begin = i + 1;
    }
    return true;
}

// The numbers of ESC [ row ; column R spanning exactly `text`, as a terminal
// sends them: both there, each of one to five digits, 0 from a terminal that
// counts from 0. With `extended`, of ESC [ ? row ; column R, or with a page
// of at least 1: ESC [ ? row ; column ; page R.
std::optional<Position> report_in(std::string_view text, bool extended = false)
{
    std::size_t i = extended ? 3 : 2;
    const auto number = [&](int least = 0) -> std::optional<int> {
        int value = 0;
        const std::size_t begin = i;
        while (i < text.size() && is_digit(text[i]) && i - begin < 5)
            value = value * 10 + (text[i++] - '0');
        if (i == begin || value < least)
            return std::nullopt;
        return value;
    };
    if (text.substr(0, i) != (extended ? "\x1b[?" : "\x1b["))
        return std::nullopt;
    const auto row = number();
    if (!row || i >= text.size() || text[i++] != ';')
        return std::nullopt;
    const auto column = number();
    if (extended && column && i < text.size() && text[i] == ';') {
        ++i;
        if (!number(1))
            return std::nullopt;
    }
    if (!column || i + 1 != text.size() || text[i] != 'R')
        return std::nullopt;
    return Position{*column, *row};
}

// Where each report that a terminal sends ends in the input.
std::vector<std::size_t> ends_of_reports(std::string_view input)
{
    std::vector<std::size_t> ends;
    for (std::size_t begin = input.find(escape); begin != std::string_view::npos;
         begin = input.find(escape, begin + 1)) {
        const std::size_t r = input.find('R', begin);
        if (r != std::string_view::npos && report_in(input.substr(begin, r + 1 - begin)))
            ends.push_back(r + 1);
    }
    return ends;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CursorReportReader reader;
    std::vector<InputEvent> events;
    // Every byte given up as a key so far.
    std::string typed;
    std::vector<std::size_t> found;
    // The input before this has come out, typed, in a report or dropped.
    std::size_t accounted = 0;

    // Bytes given up as typed come out together, ending at `end`.
    const auto take_typed = [&](std::size_t typed_before, std::size_t end) {
        const std::string_view added = std::string_view(typed).substr(typed_before);
        if (added.empty())
            return;
        // A key typed into a reply held since an ESC not yet given up.
        const std::size_t held_from = input.rfind(escape, end - 1);
        if (added.size() == 1 && is_inner_key(added[0]) && input[end - 1] == added[0] && held_from != input.npos &&
            held_from >= accounted && is_reply(input.substr(held_from))) {
            const std::string_view inside = input.substr(held_from + 3, end - 1 - held_from - 3);
            if (std::all_of(inside.begin(), inside.end(),
                            [](char c) { return (is_printable(c) && !is_final(c)) || is_inner_key(c); }))
                return;
        }
        require(added.size() <= end - accounted && input.substr(end - added.size(), added.size()) == added,
                "typed bytes are the input's, in order, none invented");
        require(droppable(input, accounted, end - added.size()), "only what a terminal may have sent is dropped");
        accounted = end;
    };
    // Reads what `read` hands the reader; what it completed, of one byte.
    const auto completed_by = [&](auto read) {
        events.clear();
        read();
        std::optional<InputEvent> completed;
        for (const InputEvent& event : events) {
            if (event.kind == InputEvent::Kind::keys) {
                typed += event.keys;
            } else {
                require(!completed, "one byte completes one reply at most");
                completed = event;
            }
        }
        return completed;
    };

    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t typed_before = typed.size();
        const auto what = completed_by([&] { reader.read(input.substr(i, 1), events); });
        const bool completed = what && what->kind != InputEvent::Kind::attributes;
        if (what && what->kind == InputEvent::Kind::attributes) {
            const std::size_t begin = input.rfind(escape, i);
            require(begin != std::string_view::npos && input.substr(begin, 3) == "\x1b[?" && input[i] == 'c',
                    "device attributes are told from their report only");
        }
        // An ESC is held, as the possible start of a report; so are ESC and
        // the byte after it where that ESC, in a control string but not its
        // end, gave the string up.
        const std::string_view added = std::string_view(typed).substr(typed_before);
        const bool sequence_after_string = i > 0 && input[i - 1] == escape && added.size() >= 2 &&
                                           added[0] == escape && std::string_view("]P_").find(added[1]) !=
                                                                     std::string_view::npos &&
                                           std::string_view("[]P_").find(input[i]) != std::string_view::npos;
        take_typed(typed_before, input[i] == escape ? i : sequence_after_string ? i - 1 : i + 1);
        if (completed) {
            const std::size_t begin = input.rfind(escape, i);
            require(begin != std::string_view::npos && begin >= accounted, "a report begins with an ESC not yet given up");
            require(droppable(input, accounted, begin), "only what a terminal may have sent is dropped");
            // Without the keys typed into it, where it is a reply.
            std::string text(input.substr(begin, i + 1 - begin));
            const bool extended = text.starts_with("\x1b[?");
            if (extended)
                std::erase_if(text, is_inner_key);
            const auto report = report_in(text, extended);
            require(report.has_value(), "a report is made of exactly ESC [ row ; column R or its extended form");
            require(what->at == *report, "a report gives the input's row and column");
            require((what->kind == InputEvent::Kind::extended_report) == extended, "a report tells its kind");
            require(what->at.row >= 0 && what->at.column >= 0, "a report's row and column are at least 0");
            found.push_back(i + 1);
            accounted = i + 1;
        }
    }
    const std::size_t typed_before = typed.size();
    require(!completed_by([&] { reader.end_input(events); }), "the end of the input completes no reply");
    take_typed(typed_before, size);
    require(droppable(input, accounted, size), "only what a terminal may have sent is dropped");

    for (const std::size_t end : ends_of_reports(input))
        require(std::find(found.begin(), found.end(), end) != found.end(), "every report that a terminal sends is found");
    return 0;
}
