/*
 * Checks the way of input bytes to the characters a program reads: the translation that drops CRs
 * and may end at Ctrl-Z, the echo of keys, and the buffer that hands characters out one by one.
 * The first two are tables of cases. The buffer tests read from a script held in globals, so each
 * sets the script and puts the read count back to zero before it takes anything.
 */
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
    // A copy, since translate works in place: the six bytes of "a\r\nb\r\n" become "a\nb\n" with
    // length 4, and what lies beyond that length is not compared.
    std::string bytes = c.raw;
    const Block block = translate(bytes.data(), bytes.size(), c.ctrl_z_ends);
    EXPECT_EQ(bytes.substr(0, block.length), c.kept);
    EXPECT_EQ(block.ended, c.ended);
}

// Literals are split after \x1a where a "b" follows, which would otherwise be read as a further
// hex digit. The NUL case gives its length, as a string made from a bare literal would stop at the
// NUL.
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
    // When false, control characters are expected back unchanged instead of as ^A or ^[.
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

// What successive reads give: bytes, nothing (the input's end) or a
// failure; past the script, a failure.
struct ScriptedRead {
    std::string bytes;
    std::error_code error{};
};
const std::error_code read_failed = std::make_error_code(std::errc::io_error);
std::vector<ScriptedRead> script;
std::size_t reads = 0;

Outcome<std::size_t> scripted(char* into, std::size_t room)
{
    // A read past the script is not counted, so the count tells only how many entries were used.
    if (reads == script.size())
        return {0, read_failed};
    const ScriptedRead& read = script[reads++];
    if (read.error)
        return {0, read.error};
    // An entry longer than the room is cut and its rest lost, because the next read moves on to
    // the next entry.
    const std::size_t length = std::min(read.bytes.size(), room);
    read.bytes.copy(into, length);
    return {length, {}};
}

// Reads characters until `count` are taken, as getchar does: what is left
// over first, then a refill.
std::string take(InputBuffer& buffer, int count, bool ctrl_z_ends)
{
    std::string taken;
    for (int i = 0; i < count; ++i) {
        // An empty result means that the buffer is used up; only then may a refill ask for another
        // read, whose first character it returns.
        const std::optional<int> left = buffer.left_over();
        const int c = left ? *left : buffer.refill(scripted, ctrl_z_ends);
        // The end is spelled out so that its place among the characters shows in the result.
        taken += c == InputBuffer::end_of_input ? std::string("<end>") : std::string(1, static_cast<char>(c));
    }
    return taken;
}

TEST(InputBuffer, TakesLeftoversFirstAndRefillsWhenEmpty)
{
    // The first entry yields three characters once its CR is dropped, so taking three must cost
    // one read.
    script = {{"ab\r\n"}, {"c\n"}};
    reads = 0;
    InputBuffer buffer;
    EXPECT_EQ(take(buffer, 3, false), "ab\n");
    EXPECT_EQ(reads, 1u);
    EXPECT_EQ(take(buffer, 2, false), "c\n");
}

TEST(InputBuffer, EndOfInputReadsAgainButCtrlZAndErrorsEndForGood)
{
    // An empty read gives an end but the next take reads on to "x". Ctrl-Z after "y" ends for
    // good: "z" is dropped and the count stays at 3 on a further take.
    script = {{""}, {"x"}, {std::string("y\x1az", 3)}, {"never read"}};
    reads = 0;
    InputBuffer buffer;
    EXPECT_EQ(take(buffer, 4, true), "<end>xy<end>");
    EXPECT_EQ(take(buffer, 1, true), "<end>");
    EXPECT_EQ(reads, 3u);

    script = {{"", read_failed}, {"never read"}};
    reads = 0;
    InputBuffer failed;
    EXPECT_EQ(take(failed, 2, false), "<end><end>");
    EXPECT_EQ(reads, 1u);
}

TEST(InputBuffer, ABlockOfCrsOnlyIsReadPast)
{
    // Nothing is left of the first block after translation, yet that must not pass for the end of
    // input, which is a read of no bytes.
    script = {{"\r\r"}, {"a"}};
    reads = 0;
    InputBuffer buffer;
    EXPECT_EQ(buffer.refill(scripted, false), 'a');
}

} // namespace
} // namespace dos::text_input
