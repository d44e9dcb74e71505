// Keys typed while the terminal is asked where its cursor is: a key's
// control sequence ends at its final byte, so neither it nor what is typed
// after it may be taken for part of a garbled report, even when an R follows.
#include "cursor_report.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>

namespace dos::console {
namespace {

struct KeysCase {
    const char* name;
    std::string input;
    std::optional<Position> report;
    std::string typed;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const KeysCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeysAroundTheAsk : public testing::TestWithParam<KeysCase> {};

TEST_P(KeysAroundTheAsk, StayTyped)
{
    const KeysCase& c = GetParam();
    CursorReportReader reader;
    std::optional<Position> report;
    for (const char byte : c.input) {
        if (reader.feed(static_cast<unsigned char>(byte)))
            report = reader.report();
    }
    reader.finish();
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(reader.typed, c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeysAroundTheAsk,
    testing::Values(
        KeysCase{"ArrowKeyThenR", "\x1b[AR", std::nullopt, "\x1b[AR"},
        KeysCase{"ArrowKeyThenWordWithR", "ab\x1b[Bcd Rest", std::nullopt, "ab\x1b[Bcd Rest"},
        KeysCase{"FunctionKeyThenDigit", "\x1b[[A1", std::nullopt, "\x1b[[A1"},
        KeysCase{"DeleteKeyThenDigits", "\x1b[3~12", std::nullopt, "\x1b[3~12"},
        KeysCase{"ArrowKeyThenTheReport", "\x1b[Ax\x1b[3;7R", Position{7, 3}, "\x1b[Ax"}),
    [](const testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace dos::console
