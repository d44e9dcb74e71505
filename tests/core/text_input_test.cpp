#include "text_input.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace dos::text_input {
namespace {

using newline_test::cases::PrintTo;

struct TranslateCase {
    const char* name;
    std::string raw;
    bool ctrl_z_ends;
    std::string kept;
    bool ended;
};

class Translating : public testing::TestWithParam<TranslateCase> {};

TEST_P(Translating, DropsCrsAndEndsAtCtrlZ)
{
    const TranslateCase& c = GetParam();
    std::string bytes = c.raw;
    const Block block = translate(bytes.data(), bytes.size(), c.ctrl_z_ends);
    EXPECT_EQ(bytes.substr(0, block.length), c.kept);
    EXPECT_EQ(block.ended, c.ended);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Translating,
    testing::Values(
        TranslateCase{"Line", "ab\n", true, "ab\n", false},
        TranslateCase{"CrLf", "a\r\nb\r\n", true, "a\nb\n", false},
        TranslateCase{"OnlyCrs", "\r\r", true, "", false},
        TranslateCase{"CtrlZEnds", "a\r\n\x1a" "b", true, "a\n", true},
        TranslateCase{"CtrlZFirst", "\x1a", true, "", true},
        TranslateCase{"CtrlZKeptAtATerminal", "a\x1a" "b\n", false, "a\x1a" "b\n", false},
        TranslateCase{"NulBytesStay", std::string("a\0b", 3), true, std::string("a\0b", 3), false}),
    newline_test::cases::by_name);

struct EchoCase {
    const char* name;
    std::string keys;
    bool controls_as_caret;
    std::string shown;
};

class Echoing : public testing::TestWithParam<EchoCase> {};

TEST_P(Echoing, ShowsKeysAsTheTerminalWould)
{
    const EchoCase& c = GetParam();
    EXPECT_EQ(echo_of(c.keys, c.controls_as_caret), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Echoing,
    testing::Values(
        EchoCase{"PrintableAsTyped", "ab 1\n", true, "ab 1\n"},
        EchoCase{"LineFeedAndTabAsThemselves", "a\tb\n", true, "a\tb\n"},
        EchoCase{"ControlsAsCaret", "\x01\x1b[A\x7f", true, "^A^[[A^?"},
        EchoCase{"ControlsRawWithoutEchoctl", "\x01\x1b[A", false, "\x01\x1b[A"}),
    newline_test::cases::by_name);

// What successive reads give: bytes, or nothing (the input's end) or a
// failure, as a size of 0 or -1 with no bytes.
struct ScriptedRead {
    std::string bytes;
    long result;
};
const Outcome<std::size_t> read_failed{0, std::make_error_code(std::errc::io_error)};
std::vector<ScriptedRead> script;
std::size_t reads = 0;

Outcome<std::size_t> scripted(char* into, std::size_t room)
{
    if (reads == script.size())
        return read_failed;
    const ScriptedRead& read = script[reads++];
    if (read.result < 0)
        return read_failed;
    const std::size_t length = read.result > 0 ? std::min(read.bytes.size(), room) : 0;
    read.bytes.copy(into, length);
    return {length, {}};
}

// Reads characters until `count` are taken, as getchar does: what is left
// over first, then a refill.
std::string take(InputBuffer& buffer, int count, bool ctrl_z_ends)
{
    std::string taken;
    for (int i = 0; i < count; ++i) {
        const std::optional<int> left = buffer.left_over();
        const int c = left ? *left : buffer.refill(scripted, ctrl_z_ends);
        taken += c == InputBuffer::end_of_input ? std::string("<end>") : std::string(1, static_cast<char>(c));
    }
    return taken;
}

TEST(InputBuffer, TakesLeftoversFirstAndRefillsWhenEmpty)
{
    script = {{"ab\r\n", 1}, {"c\n", 1}};
    reads = 0;
    InputBuffer buffer;
    EXPECT_EQ(take(buffer, 3, false), "ab\n");
    EXPECT_EQ(reads, 1u);
    EXPECT_EQ(take(buffer, 2, false), "c\n");
}

TEST(InputBuffer, EndOfInputReadsAgainButCtrlZAndErrorsEndForGood)
{
    script = {{"", 0}, {"x", 1}, {std::string("y\x1az", 3), 1}, {"never read", 1}};
    reads = 0;
    InputBuffer buffer;
    EXPECT_EQ(take(buffer, 4, true), "<end>xy<end>");
    EXPECT_EQ(take(buffer, 1, true), "<end>");
    EXPECT_EQ(reads, 3u);

    script = {{"", -1}, {"never read", 1}};
    reads = 0;
    InputBuffer failed;
    EXPECT_EQ(take(failed, 2, false), "<end><end>");
    EXPECT_EQ(reads, 1u);
}

TEST(InputBuffer, ABlockOfCrsOnlyIsReadPast)
{
    script = {{"\r\r", 1}, {"a", 1}};
    reads = 0;
    InputBuffer buffer;
    EXPECT_EQ(buffer.refill(scripted, false), 'a');
}

} // namespace
} // namespace dos::text_input
