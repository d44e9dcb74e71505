#include "conversation.h"

#include "case_names.h"
#include "scripted_terminal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dos::console {
namespace {

using newline_test::cases::PrintTo;

// What xterm sends: a DECXCPR (and a CPR where both forms were asked), then
// the device attributes.
std::string xterm(int row, int column, bool both = true)
{
    const std::string numbers = std::to_string(row) + ';' + std::to_string(column);
    return "\x1b[?" + numbers + ";1R" + (both ? "\x1b[" + numbers + "R" : "") + "\x1b[?1;2c";
}
// What st sends: a CPR to each form, then the device attributes.
std::string st(int row, int column, bool both = true)
{
    const std::string cpr = "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'R';
    return (both ? cpr + cpr : cpr) + "\x1b[?62;22c";
}
std::string cpr(int row, int column)
{
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'R';
}

// How the run goes on after its asks.
enum class Then {
    // It ends: what is owed is awaited, the keys handed on.
    ends,
    // A pause reads a line the terminal edited, after `pause_at`.
    reads_a_line,
    // A pause reads the keys one by one as they come, until `pause_at`.
    reads_keys,
};

struct ArrivalCase {
    const char* name;
    // Arrivals before the first question, at times of their own.
    std::vector<Arrival> waiting;
    // Each question's arrivals, at times after the question.
    std::vector<std::vector<Arrival>> replies;
    std::vector<std::optional<Position>> answers;
    // What comes out as keys, at the end.
    std::string keys;
    Counting counting = Counting::from_one;
    Then then = Then::ends;
    long long pause_at = 2500;
    // The longest an ask may take.
    long long longest_ask = Conversation::attributes_wait;
    // Questions sent, where not one an ask.
    int questions = -1;
    // Time between the asks.
    long long between = 0;
    // Whether an answer is still owed after the pause.
    bool owed_after_pause = false;
};

class Arrivals : public testing::TestWithParam<ArrivalCase> {};

// Each answer is the terminal's cursor counted from 1; no byte of an answer
// comes out as a key, and every key does, in order; nothing is owed after
// the end.
TEST_P(Arrivals, GiveTheAnswersAndTheKeys)
{
    const ArrivalCase& c = GetParam();
    ScriptedTerminal terminal([&](ScriptedTerminal& t, std::string_view sent, int earlier) {
        if (sent.find("6n") == std::string_view::npos || earlier >= static_cast<int>(c.replies.size()))
            return;
        for (const Arrival& a : c.replies[static_cast<std::size_t>(earlier)])
            t.arrive(t.now() + a.at, a.bytes);
    });
    for (const Arrival& a : c.waiting)
        terminal.arrive(a.at, a.bytes);
    Conversation conversation(terminal, c.counting);
    const LineDiscipline discipline{.edits = false};
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        if (i > 0)
            terminal.pass(c.between);
        const long long began = terminal.now();
        const auto answer = conversation.ask(discipline);
        EXPECT_EQ(answer, c.answers[i]) << "ask " << i + 1;
        EXPECT_LE(terminal.now() - began, c.longest_ask) << "ask " << i + 1;
        // An ask without its answer owes it still.
        EXPECT_EQ(conversation.phase(), answer ? Conversation::Phase::quiet : Conversation::Phase::late)
            << "ask " << i + 1;
    }
    EXPECT_EQ(terminal.questions(), c.questions >= 0 ? c.questions : static_cast<int>(c.answers.size()));

    std::string keys;
    switch (c.then) {
    case Then::ends:
        conversation.end_run(discipline);
        break;
    case Then::reads_a_line: {
        terminal.pass(std::max(c.pause_at - terminal.now(), 0LL));
        std::string line = terminal.take_arrived();
        if (conversation.answer_owed())
            conversation.drop_late_answers(line);
        keys = line;
        break;
    }
    case Then::reads_keys:
        while (!terminal.quiet()) {
            const auto input = terminal.receive(c.pause_at, 1);
            if (input.error)
                break;
            conversation.take_keys(input.value, discipline);
        }
        terminal.pass(std::max(c.pause_at - terminal.now(), 0LL));
        break;
    }
    // Owed or not, an answer that a pause has not taken is awaited at exit.
    if (c.then != Then::ends) {
        EXPECT_EQ(conversation.answer_owed(), c.owed_after_pause);
        conversation.end_run(discipline);
    }
    EXPECT_EQ(conversation.typed().take_all() + keys, c.keys);
    EXPECT_FALSE(conversation.answer_owed()) << "still owed at " << terminal.now();
}

constexpr long long whole_wait = Conversation::answer_wait;

INSTANTIATE_TEST_SUITE_P(
    Conversations, Arrivals,
    testing::Values(
        // Terminals as they are.
        ArrivalCase{"Decxcpr", {}, {{{0, xterm(5, 1)}}, {{0, xterm(7, 9, false)}}}, {{{1, 5}}, {{9, 7}}}, ""},
        ArrivalCase{"CprForBothForms", {}, {{{0, st(5, 1)}}, {{0, st(7, 9, false)}}}, {{{1, 5}}, {{9, 7}}}, ""},
        ArrivalCase{"CprOnly", {}, {{{0, cpr(5, 1) + "\x1b[?1;2c"}}}, {{{1, 5}}}, ""},
        ArrivalCase{"InPieces", {}, {{{0, "\x1b[?5"}, {30, ";1;1R\x1b[5;"}, {60, "1R\x1b[?1;2c"}}}, {{{1, 5}}}, "",
                    Counting::from_one, Then::ends, 2500, 60 + Conversation::attributes_wait},
        ArrivalCase{"KeysAround", {{0, "ab"}}, {{{0, "cd"}, {5, xterm(3, 4).substr(0, 15)}, {6, "ef"}, {7, "\x1b[?1;2c"}}},
                    {{{4, 3}}}, "abcdef"},
        ArrivalCase{"OtherRepliesBefore", {}, {{{0, "\x1b[0n\x1b]11;rgb:0/0/0\a\x1b[?2026;2$y" + xterm(3, 4)}}},
                    {{{4, 3}}}, ""},
        // The attributes at once, the cursor 0.1 s later.
        ArrivalCase{"AttributesBeforeTheCursor", {}, {{{0, "\x1b[?1;2c"}, {100, xterm(5, 1).substr(0, 15)}},
                                                      {{0, "\x1b[?1;2c"}, {100, "\x1b[?7;1;1R"}}},
                    {{{1, 5}}, {{1, 7}}}, "", Counting::from_one, Then::reads_keys, 2500,
                    100 + Conversation::attributes_wait},
        // The cursor at once, the attributes 0.4 s later, while a pause reads.
        ArrivalCase{"AttributesLate", {}, {{{0, xterm(5, 1).substr(0, 15)}, {400, "\x1b[?1;2c"}}}, {{{1, 5}}}, "",
                    Counting::from_one, Then::reads_a_line, 500},
        ArrivalCase{"AttributesLateAmongKeys", {}, {{{0, xterm(5, 1).substr(0, 15)}, {300, "a"}, {400, "\x1b[?1;2c"},
                                                     {450, "b\n"}}},
                    {{{1, 5}}}, "ab\n", Counting::from_one, Then::reads_keys, 500},
        // Known to answer, the second ask answered 1.3 s late.
        ArrivalCase{"SecondAnswerLate", {}, {{{0, xterm(5, 1)}}, {{1300, xterm(7, 1, false)}, {1400, "x\n"}}},
                    {{{1, 5}}, std::nullopt}, "x\n", Counting::from_one, Then::reads_a_line, 1500,
                    whole_wait},
        ArrivalCase{"SecondAnswerLateAtTheEnd", {}, {{{0, xterm(5, 1)}}, {{1300, xterm(7, 1, false)}}},
                    {{{1, 5}}, std::nullopt}, "", Counting::from_one, Then::ends, 2500, whole_wait},
        // The attributes' answer cut in two, its tail 0.3 s later.
        ArrivalCase{"AttributesSplit", {}, {{{0, xterm(5, 1).substr(0, 15) + "\x1b[?64;1;2;6"}, {300, ";9c"}}},
                    {{{1, 5}}}, "", Counting::from_one, Then::reads_a_line, 500,
                    Conversation::attributes_wait + Conversation::grace},
        ArrivalCase{"AttributesSplitAtTheEnd", {}, {{{0, xterm(5, 1).substr(0, 15) + "\x1b[?64;1;2;6"}, {300, ";9c"}}},
                    {{{1, 5}}}, "", Counting::from_one, Then::ends, 2500,
                    Conversation::attributes_wait + Conversation::grace},
        ArrivalCase{"AttributesLong", {}, {{{0, xterm(5, 1).substr(0, 15) + "\x1b[?65" + std::string(70, ';') + "1c"}}},
                    {{{1, 5}}}, ""},
        // A stray report with a 0 from a terminal that counts from 1.
        ArrivalCase{"StrayZeroFirst", {}, {{{0, "\x1b[0;0R"}, {20, xterm(25, 1)}}}, {{{1, 25}}}, "",
                    Counting::from_one, Then::ends, 2500, 20 + Conversation::attributes_wait},
        ArrivalCase{"StrayZeroCountsNothing", {}, {{{0, "\x1b[3;0R" + xterm(2, 41)}}, {{0, xterm(2, 41, false)}}},
                    {{{41, 2}}, {{41, 2}}}, ""},
        // An unrelated answer to the attributes before each reply.
        ArrivalCase{"UnrelatedAttributesFirst", {}, {{{0, "\x1b[?1;2c"}, {1, xterm(25, 1)}},
                                                     {{0, "\x1b[?1;2c"}, {1, xterm(25, 1, false)}}},
                    {{{1, 25}}, {{1, 25}}}, ""},
        // Reports that no key sends are never keys, during an ask or after.
        ArrivalCase{"ReportAfterTheAsk", {}, {{{0, xterm(5, 1)}, {300, cpr(25, 1) + "\x1b[?9;9R"}}}, {{{1, 5}}}, "",
                    Counting::from_one, Then::reads_keys, 500},
        ArrivalCase{"ReportWhileOnlyDecxcprIsAsked", {}, {{{0, xterm(5, 1)}}, {{0, cpr(9, 9) + xterm(7, 1, false)}}},
                    {{{1, 5}}, {{1, 7}}}, ""},
        // Shift-F3 and keys like it, before the answer and after.
        ArrivalCase{"LookAlikeKeyBefore", {}, {{{0, "\x1b[1;2R"}, {200, xterm(3, 1)}}}, {{{1, 3}}}, "\x1b[1;2R",
                    Counting::from_one, Then::ends, 2500, 200 + Conversation::attributes_wait},
        ArrivalCase{"LookAlikeKeyWithKeysBefore", {}, {{{0, "\x1b[1;2Rab"}, {200, st(3, 1)}}}, {{{1, 3}}},
                    "\x1b[1;2Rab", Counting::from_one, Then::ends, 2500, 200 + Conversation::attributes_wait},
        ArrivalCase{"TwoLookAlikeKeysBefore", {}, {{{0, "\x1b[1;2R"}, {10, "\x1b[1;3R"}, {200, st(3, 1)}}}, {{{1, 3}}},
                    "\x1b[1;2R\x1b[1;3R", Counting::from_one, Then::ends, 2500, 200 + Conversation::attributes_wait},
        ArrivalCase{"LookAlikeAnswerOfBothForms", {}, {{{0, st(1, 5)}}}, {{{5, 1}}}, ""},
        ArrivalCase{"LookAlikeAnswerWithAttributes", {}, {{{0, cpr(1, 5) + "\x1b[?1;2c"}}}, {{{5, 1}}}, ""},
        ArrivalCase{"LookAlikeAnswerAlone", {}, {{{0, cpr(1, 5)}}}, {{{5, 1}}}, "", Counting::from_one, Then::ends,
                    2500, whole_wait + Conversation::attributes_wait},
        ArrivalCase{"LookAlikeAnswerThenKeys", {}, {{{0, cpr(1, 5) + "xy"}}}, {{{5, 1}}}, "xy", Counting::from_one,
                    Then::ends, 2500, whole_wait + Conversation::attributes_wait},
        ArrivalCase{"LookAlikeKeyAfterTheAsk", {}, {{{0, xterm(5, 1)}, {300, "\x1b[1;2R"}}}, {{{1, 5}}}, "\x1b[1;2R",
                    Counting::from_one, Then::reads_keys, 500},
        ArrivalCase{"LookAlikeKeyWhileOnlyDecxcprIsAsked", {},
                    {{{0, xterm(5, 1)}}, {{0, "\x1b[1;2R"}, {10, xterm(7, 1, false)}}}, {{{1, 5}}, {{1, 7}}},
                    "\x1b[1;2R", Counting::from_one, Then::ends, 2500, 10 + Conversation::attributes_wait},
        // Late answers, kept from the keys around them.
        ArrivalCase{"Late", {}, {{{1300, xterm(5, 1)}, {1400, "ab\n"}}}, {std::nullopt}, "ab\n", Counting::from_one,
                    Then::reads_a_line, 1500, whole_wait},
        ArrivalCase{"LateCprForBoth", {}, {{{1300, cpr(5, 1)}, {1310, cpr(5, 1) + "\x1b[?62;22c"}}}, {std::nullopt}, "",
                    Counting::from_one, Then::reads_keys, 2500, whole_wait},
        ArrivalCase{"LateLookAlike", {}, {{{1300, cpr(1, 5) + "\x1b[?62;22c"}, {1400, "\x1b[1;2R"}}}, {std::nullopt}, "\x1b[1;2R",
                    Counting::from_one, Then::reads_keys, 2500, whole_wait},
        ArrivalCase{"LateAfterItsBound", {}, {{{2600, cpr(9, 9) + "\x1b[?1;2c\x1b[1;5R"}}}, {std::nullopt}, "\x1b[1;5R",
                    Counting::from_one, Then::reads_keys, 2700, whole_wait},
        ArrivalCase{"CutAtTheDeadline", {}, {{{900, "\x1b[?5;"}, {1050, "1;1R\x1b[5;1R\x1b[?1;2c"}}}, {{{1, 5}}}, "",
                    Counting::from_one, Then::ends, 2500, 1050 + Conversation::attributes_wait},
        ArrivalCase{"Never", {}, {}, {std::nullopt, std::nullopt}, "", Counting::from_one, Then::ends, 2500, whole_wait,
                    1},
        ArrivalCase{"AttributesOnly", {}, {{{0, "\x1b[?1;2c"}}}, {std::nullopt}, "", Counting::from_one, Then::ends,
                    2500, whole_wait},
        // Between the answer and the device attributes.
        ArrivalCase{"LookAlikeKeyBeforeTheAttributes", {}, {{{0, st(5, 1).substr(0, 12)}, {1, "\x1b[1;2R"},
                                                             {2, "\x1b[?1;2c"}}},
                    {{{1, 5}}}, "\x1b[1;2R"},
        ArrivalCase{"ReportBeforeTheAttributes", {}, {{{0, st(5, 1).substr(0, 12)}, {1, cpr(7, 7)},
                                                       {2, "\x1b[?1;2c"}}},
                    {{{1, 5}}}, ""},
        ArrivalCase{"StrayBeforeTheAttributes", {}, {{{0, xterm(5, 1).substr(0, 15)}, {1, "\x1b[0;0R"},
                                                      {2, "\x1b[?1;2c"}}},
                    {{{1, 5}}}, ""},
        ArrivalCase{"StrayAfterALookAlike", {}, {{{0, cpr(1, 2)}, {5, "\x1b[0;0R"}, {10, "\x1b[?1;2c"}}}, {{{2, 1}}},
                    "", Counting::from_one, Then::ends, 2500, 10 + Conversation::attributes_wait},
        // Late answers to both forms, and keys before them.
        ArrivalCase{"LateLookAlikeForBoth", {}, {{{1300, cpr(1, 5)}, {1310, cpr(1, 5) + "\x1b[?62;22c"}}}, {std::nullopt},
                    "", Counting::from_one, Then::reads_keys, 1500, whole_wait},
        ArrivalCase{"LateDecxcprThenLookAlike", {}, {{{1300, "\x1b[?1;5;1R"}, {1310, cpr(1, 5) + "\x1b[?1;2c"}}},
                    {std::nullopt}, "", Counting::from_one, Then::reads_keys, 1500, whole_wait},
        ArrivalCase{"KeysBeforeALateAnswer", {}, {{{1100, "xy"}, {1300, xterm(5, 1)}}}, {std::nullopt}, "xy",
                    Counting::from_one, Then::reads_keys, 1500, whole_wait},
        ArrivalCase{"KeysWhileOwed", {}, {{{1100, "xy"}, {1200, "\x1b[?1;2c"}}}, {std::nullopt}, "xy",
                    Counting::from_one, Then::reads_keys, 1500, whole_wait, -1, 0, true},
        ArrivalCase{"LateAttributesBeforeALookAlike", {}, {{{1100, "\x1b[?62;22c"}, {1300, cpr(1, 5)}, {1310, cpr(1, 5)}}},
                    {std::nullopt}, "", Counting::from_one, Then::reads_keys, 1500, whole_wait},
        ArrivalCase{"StrayWhileOwed", {}, {{{1100, "\x1b[0;0R"}, {1300, cpr(1, 5) + "\x1b[?62;22c"}}}, {std::nullopt}, "",
                    Counting::from_one, Then::reads_keys, 1500, whole_wait},
        // How the terminal counts, where its description does not say:
        // a 0 tells it, and else one more question after a carriage return.
        ArrivalCase{"UnknownCountingZeroAtTheTopLeft", {}, {{{0, cpr(0, 0)}}, {{0, cpr(0, 0)}}, {{0, cpr(3, 6)}}},
                    {{{1, 1}}, {{7, 4}}}, "", Counting::unknown, Then::ends, 2500, 2 * Conversation::attributes_wait,
                    3},
        ArrivalCase{"UnknownCountingMidRowFromZero", {}, {{{0, cpr(9, 3)}}, {{0, cpr(9, 0)}}, {{0, cpr(11, 0)}}},
                    {{{4, 10}}, {{1, 12}}}, "", Counting::unknown, Then::ends, 2500, 2 * Conversation::attributes_wait,
                    3},
        ArrivalCase{"UnknownCountingMidRowFromOne", {}, {{{0, xterm(9, 3)}}, {{0, "\x1b[?9;1;1R"}}, {{0, xterm(4, 4, false)}}},
                    {{{3, 9}}, {{4, 4}}}, "", Counting::unknown, Then::ends, 2500, Conversation::attributes_wait, 3},
        ArrivalCase{"UnknownCountingLookingLikeAKey", {}, {{{0, cpr(0, 0)}}, {{0, cpr(0, 0)}}, {{0, cpr(1, 2)}}},
                    {{{1, 1}}, {{3, 2}}}, "", Counting::unknown, Then::ends, 2500, whole_wait, 3},
        ArrivalCase{"UnknownCountingAfterALookAlikeKey", {}, {{{0, "\x1b[1;2R" + cpr(0, 4)}}, {{0, cpr(0, 0)}}},
                    {{{5, 1}}}, "\x1b[1;2R", Counting::unknown, Then::ends, 2500, 2 * Conversation::attributes_wait, 2},
        ArrivalCase{"UnknownCountingZeroWaitingBefore", {{0, cpr(0, 5)}}, {{{0, xterm(3, 5)}}, {{0, "\x1b[?3;1;1R"}}},
                    {{{5, 3}}}, "", Counting::unknown, Then::ends, 2500, Conversation::attributes_wait, 2},
        ArrivalCase{"KnownFromZero", {}, {{{0, cpr(9, 3)}}}, {{{4, 10}}}, "", Counting::from_zero, Then::ends, 2500,
                    Conversation::attributes_wait}),
    newline_test::cases::by_name);

// Input that keeps coming while the program reads what came before its
// question, none of it keys to keep: the question still goes out at once,
// and the ask ends at its deadline, not when the flood stops.
TEST(FloodBeforeTheQuestion, DoesNotHoldTheAsk)
{
    for (const std::string flood : {"\x1b[?3;7R", "\x1b[?3;7;1R", "\x1b[0;7R", "x"}) {
        ScriptedTerminal terminal;
        for (long long at = 0; at < 3000; ++at)
            terminal.arrive(at, [&] {
                std::string bytes;
                while (bytes.size() + flood.size() <= TypedKeys::capacity)
                    bytes += flood;
                return bytes;
            }());
        Conversation conversation(terminal, Counting::from_one);
        static_cast<void>(conversation.ask(LineDiscipline{}));
        ASSERT_EQ(terminal.questions(), 1) << "the question was never sent";
        EXPECT_LE(terminal.asked_at().front(), 10) << "the question waited for the flood";
        EXPECT_LE(terminal.now(), terminal.asked_at().front() + Conversation::answer_wait + Conversation::grace +
                                      Conversation::attributes_wait + 1);
        EXPECT_LE(conversation.typed().size(), TypedKeys::capacity);
    }
}

// A terminal gone away ends the ask at once, with no answer.
TEST(HangUp, EndsTheAsk)
{
    ScriptedTerminal terminal;
    terminal.hang_up();
    Conversation conversation(terminal, Counting::from_one);
    EXPECT_EQ(conversation.ask(LineDiscipline{}), std::nullopt);
    EXPECT_LE(terminal.now(), 0);
}

} // namespace
} // namespace dos::console
