#include "cursor_report.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dos::console {
namespace {

using newline_test::cases::PrintTo;

struct ReplyCase {
    const char* name;
    std::string input;
    // The last report found, and whether it was DECXCPR.
    std::optional<Position> report;
    std::string typed;
    bool extended = false;
};

class ReadingReplies : public testing::TestWithParam<ReplyCase> {};

// Each case names the last report the reader completes, and the keys it gives up.
TEST_P(ReadingReplies, SeparatesTheReportFromTypedKeys)
{
    const ReplyCase& c = GetParam();
    CursorReportReader reader;
    std::vector<InputEvent> events;
    // Byte by byte, as the slowest terminal would send it.
    for (const char byte : c.input)
        reader.read(std::string_view(&byte, 1), events);
    reader.end_input(events);
    std::optional<Position> report;
    bool extended = false;
    std::string typed;
    for (const InputEvent& event : events) {
        if (event.kind == InputEvent::Kind::keys) {
            typed += event.keys;
        } else if (event.kind != InputEvent::Kind::attributes) {
            report = event.at;
            extended = event.kind == InputEvent::Kind::extended_report;
        }
    }
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(typed, c.typed);
    if (report) {
        EXPECT_EQ(extended, c.extended);
    }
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
        ReplyCase{"StatusReportThenReply", "\x1b[0n\x1b[3;7R", Position{7, 3}, ""},
        ReplyCase{"WindowReportThenReply", "\x1b[8;25;80t\x1b[3;7R", Position{7, 3}, ""},
        ReplyCase{"ColourReportByBelThenReply", "\x1b]11;rgb:1a1a/2b2b/3c3c\a\x1b[3;7R", Position{7, 3}, ""},
        ReplyCase{"ColourReportBySt", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\x", std::nullopt, "x"},
        ReplyCase{"CapabilityReportBySt", "\x1bP1+r636f=323536\x1b\\", std::nullopt, ""},
        // Alt-] and what follows it are keys: no control string ends them.
        ReplyCase{"AltBracketThenALine", "\x1b]ab\n", std::nullopt, "\x1b]ab\n"},
        ReplyCase{"AltBracketThenAnArrowKey", "\x1b]a\x1b[A", std::nullopt, "\x1b]a\x1b[A"},
        ReplyCase{"AltBracketUnended", "\x1b]ab", std::nullopt, "\x1b]ab"},
        ReplyCase{"OmittedNumbers", "\x1b[;R", std::nullopt, ""},
        ReplyCase{"ColumnMissing", "\x1b[5;R", std::nullopt, ""},
        ReplyCase{"NoColumn", "\x1b[5R", std::nullopt, ""},
        // From a terminal that counts from 0: given as sent.
        ReplyCase{"ZeroRow", "\x1b[0;5R", Position{5, 0}, ""},
        ReplyCase{"ZeroColumn", "\x1b[3;0R", Position{0, 3}, ""},
        ReplyCase{"TopLeftCountedFromZero", "\x1b[0;0R", Position{0, 0}, ""},
        ReplyCase{"ZeroOfSixDigits", "\x1b[000000;1R", std::nullopt, ""},
        ReplyCase{"Letters", "\x1b[xyzR", std::nullopt, ""},
        ReplyCase{"LettersThenReply", "\x1b[xyzR\x1b[3;7R", Position{7, 3}, ""},
        ReplyCase{"TwoSemicolons", "\x1b[1;2;3R", std::nullopt, ""},
        ReplyCase{"NumberTooLong", "\x1b[123456;1R", std::nullopt, ""},
        ReplyCase{"NumbersTooLong", "\x1b[123456;123456R", std::nullopt, ""},
        ReplyCase{"NumberOfElevenDigits", "\x1b[99999999999;1R", std::nullopt, ""},
        ReplyCase{"NumberOfElevenDigitsThenReply", "\x1b[99999999999;1R\x1b[3;7R", Position{7, 3}, ""},
        // Held no longer than a garbled report can be: a flood of digits is typed.
        ReplyCase{"TooLongToBeAReport", "\x1b[" + std::string(70, '1') + "R", std::nullopt,
                  "\x1b[" + std::string(70, '1') + "R"},
        ReplyCase{"Unfinished", "\x1b[5;", std::nullopt, ""},
        // A stale report, read before the question, and the answer after it.
        ReplyCase{"TwoReportsTheLastCounts", "\x1b[1;1R\x1b[3;7R", Position{7, 3}, ""},
        // A key's control sequence ends at its final byte, so neither it nor
        // what is typed after it is taken for part of a garbled report, even
        // when an R follows (cases that fuzzing found).
        ReplyCase{"ArrowKeyThenR", "\x1b[AR", std::nullopt, "\x1b[AR"},
        ReplyCase{"ArrowKeyThenWordWithR", "ab\x1b[Bcd Rest", std::nullopt, "ab\x1b[Bcd Rest"},
        ReplyCase{"FunctionKeyThenDigit", "\x1b[[A1", std::nullopt, "\x1b[[A1"},
        ReplyCase{"DeleteKeyThenDigits", "\x1b[3~12", std::nullopt, "\x1b[3~12"},
        ReplyCase{"ArrowKeyThenTheReport", "\x1b[Ax\x1b[3;7R", Position{7, 3}, "\x1b[Ax"},
        // rxvt's shifted arrows, and its keys with Ctrl (^) or Ctrl and Shift (@).
        ReplyCase{"ShiftedArrowThenR", "\x1b[aR", std::nullopt, "\x1b[aR"},
        ReplyCase{"ShiftedLeftArrowThenR", "\x1b[dR", std::nullopt, "\x1b[dR"},
        ReplyCase{"CtrlKeyThenR", "\x1b[2^R", std::nullopt, "\x1b[2^R"},
        ReplyCase{"CtrlShiftKeyThenTheReport", "\x1b[3@\x1b[3;7R", Position{7, 3}, "\x1b[3@"},
        ReplyCase{"Extended", "\x1b[?12;40R", Position{40, 12}, "", true},
        ReplyCase{"ExtendedWithPage", "\x1b[?12;40;1R", Position{40, 12}, "", true},
        ReplyCase{"ExtendedAfterALookAlikeKey", "\x1b[1;2R\x1b[?3;7R", Position{7, 3}, "", true},
        ReplyCase{"ExtendedCountedFromZero", "\x1b[?0;0;1R", Position{0, 0}, "", true},
        ReplyCase{"ExtendedPageZero", "\x1b[?12;40;0R", std::nullopt, ""},
        ReplyCase{"ExtendedUnfinished", "\x1b[?12;4", std::nullopt, ""},
        ReplyCase{"ExtendedNumberTooLong", "\x1b[?123456;1R", std::nullopt, ""},
        // Enter typed into a reply that came in two pieces.
        ReplyCase{"EnterInsideAnExtendedReport", "\x1b[?12;\r40R", Position{40, 12}, "\r", true},
        ReplyCase{"EnterInsideDeviceAttributes", "\x1b[?64;1\r;2c", std::nullopt, "\r"}),
    newline_test::cases::by_name);

// The device attributes' answer is told apart: the terminal has answered
// every question asked before it.
TEST(DeviceAttributes, AreToldAndDropped)
{
    CursorReportReader reader;
    std::vector<InputEvent> events;
    reader.read("a\x1b[?62;22c\x1b[>1;2c\x1b[?1;2R", events);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::keys);
    EXPECT_EQ(events[0].keys, "a");
    EXPECT_EQ(events[1].kind, InputEvent::Kind::attributes);
    EXPECT_EQ(events[2].kind, InputEvent::Kind::extended_report);
}

// Some terminals list dozens of features in their device attributes: an
// answer of any length up to a control string's is still one, and none of
// it is a key.
TEST(DeviceAttributes, LongerThanAnyReportAreOneAnswer)
{
    std::string answer = "\x1b[?65";
    while (answer.size() < 120)
        answer += ";1";
    answer += 'c';
    CursorReportReader reader;
    std::vector<InputEvent> events;
    reader.read(answer, events);
    reader.end_input(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::attributes);
}

// The beginning of a reply, cut where the input pauses, is held for its
// rest; given none, it is dropped, not taken for keys.
TEST(ReplyStart, IsHeldAndDroppedAtTheEnd)
{
    for (const std::string head : {"\x1b[?64;1;2;6", "\x1b[5;", "\x1b]11;rgb:00"}) {
        CursorReportReader reader;
        std::vector<InputEvent> events;
        reader.read(head, events);
        EXPECT_TRUE(reader.holds_reply_start()) << head;
        EXPECT_TRUE(events.empty()) << head;
    }
    CursorReportReader reader;
    std::vector<InputEvent> events;
    reader.read("\x1b[?64;1;2;6", events);
    reader.read(";9c", events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::attributes);
}

} // namespace
} // namespace dos::console
