/*
 * Feeds terminal input byte by byte to a CursorReportReader and checks how it is split: at most
 * one cursor position, and the bytes that count as typed keys. Each table row is one run with a
 * fresh reader. Answers that are no valid report are expected in neither result, except the one
 * too long to be a report, which comes back whole as typed.
 */
#include "cursor_report.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>

namespace dos::console {
namespace {

struct ReplyCase {
    const char* name;
    std::string input;
    // Column first, though the terminal sends the row first: "\x1b[12;40R" is Position{40, 12}.
    // Empty where no report may be found.
    std::optional<Position> report;
    std::string typed;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadingReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReadingReplies, SeparatesTheReportFromTypedKeys)
{
    const ReplyCase& c = GetParam();
    CursorReportReader reader;
    std::optional<Position> report;
    for (const char byte : c.input) {
        // feed comes first in the condition so that bytes after the report still reach the reader:
        // in KeysAfter, x and y must end up in typed.
        if (reader.feed(static_cast<unsigned char>(byte)) && !report)
            report = reader.report();
    }
    // Input may stop inside a sequence, so the reader is told of the end before typed is compared:
    // a lone escape counts as a key, while "\x1b[5;" is dropped.
    reader.finish();
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(reader.typed, c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingReplies,
    testing::Values(
        ReplyCase{"Plain", "\x1b[12;40R", Position{40, 12}, ""},
        ReplyCase{"LargestNumbers", "\x1b[99999;99999R", Position{99999, 99999}, ""},
        ReplyCase{"KeysBefore", "ab\n\x1b[3;1R", Position{1, 3}, "ab\n"},
        ReplyCase{"KeysAfter", "\x1b[3;1Rxy", Position{1, 3}, "xy"},
        ReplyCase{"ArrowKeyBefore", "\x1b[A\x1b[2;5R", Position{5, 2}, "\x1b[A"},
        ReplyCase{"ArrowKeyAndKeysBefore", "\x1b[Aab\n\x1b[2;5R", Position{5, 2}, "\x1b[Aab\n"},
        ReplyCase{"ArrowKeyLast", "\x1b[2;5R\x1b[A", Position{5, 2}, "\x1b[A"},
        ReplyCase{"EscapeThenReply", "\x1b\x1b[2;5R", Position{5, 2}, "\x1b"},
        ReplyCase{"EscapeLast", "\x1b[2;5R\x1b", Position{5, 2}, "\x1b"},
        // What a terminal may send that is not the report is no key either.
        ReplyCase{"OtherQueryAnswer", "\x1b[?1;2c", std::nullopt, ""},
        ReplyCase{"OtherQueryAnswerThenReply", "\x1b[?1;2c\x1b[3;7R", Position{7, 3}, ""},
        ReplyCase{"OmittedNumbers", "\x1b[;R", std::nullopt, ""},
        ReplyCase{"ColumnMissing", "\x1b[5;R", std::nullopt, ""},
        ReplyCase{"NoColumn", "\x1b[5R", std::nullopt, ""},
        ReplyCase{"ZeroRow", "\x1b[0;5R", std::nullopt, ""},
        ReplyCase{"Letters", "\x1b[xyzR", std::nullopt, ""},
        ReplyCase{"LettersThenReply", "\x1b[xyzR\x1b[3;7R", Position{7, 3}, ""},
        ReplyCase{"TwoSemicolons", "\x1b[1;2;3R", std::nullopt, ""},
        ReplyCase{"NumberTooLong", "\x1b[123456;1R", std::nullopt, ""},
        ReplyCase{"Unfinished", "\x1b[5;", std::nullopt, ""},
        ReplyCase{"TooLongToBeAReport", "\x1b[123456;123456R", std::nullopt, "\x1b[123456;123456R"}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace dos::console
