// Terminals that answer the cursor question late, in pieces, wrongly or not
// at all, and keys typed while the program waits for the answer: every run
// ends, with the right screen, no key lost and nothing of an answer shown
// or read as input.
#include "case_names.h"
#include "expected_screen.h"
#include "files.h"
#include "program.h"
#include "vterm_pty.h"
#include "vterm_runs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;

// The platform gives the terminal this long to answer.
constexpr auto answer_bound = 1000ms;

Answerer after(std::chrono::milliseconds delay)
{
    return [delay](const std::string& answer, int) { return std::vector<Reply>{{delay, answer}}; };
}

Answerer instead(std::string bytes)
{
    return [bytes](const std::string&, int) { return std::vector<Reply>{{0ms, bytes}}; };
}

// Keys typed just before the terminal answers the first question.
Answerer typed_before_first(std::string keys)
{
    return [keys](const std::string& answer, int earlier) {
        return std::vector<Reply>{{0ms, earlier == 0 ? keys + answer : answer}};
    };
}

std::vector<Reply> in_pieces(const std::string& answer, int)
{
    return {{0ms, answer.substr(0, 1)}, {30ms, answer.substr(1, 3)}, {60ms, answer.substr(4)}};
}

// The cursor reports of an answer, and the device attributes' answer that
// ends it.
struct Answer {
    std::string cursor;
    std::string attributes;
};

Answer split(const std::string& answer)
{
    const std::size_t attributes = answer.rfind("\x1b[?");
    if (attributes == std::string::npos || !answer.ends_with('c'))
        return {answer, ""};
    return {answer.substr(0, attributes), answer.substr(attributes)};
}

// Only the CPR: a terminal that does not know DECXCPR.
std::string without_extended(const std::string& answer)
{
    if (!answer.starts_with("\x1b[?") || split(answer).cursor.empty())
        return answer;
    const std::size_t end = answer.find('R');
    return answer.substr(end + 1);
}

std::vector<Reply> without_decxcpr(const std::string& answer, int)
{
    return {{0ms, without_extended(answer)}};
}

// A CPR for the DEC question too, as st answers.
std::vector<Reply> cpr_for_both(const std::string& answer, int)
{
    const Answer parts = split(without_extended(answer));
    return {{0ms, (answer.starts_with("\x1b[?") ? parts.cursor + parts.cursor : parts.cursor) + parts.attributes}};
}

// As dvtm answers: the CPR alone, its row and column counted from 0, and
// nothing to the DEC question or to the device attributes' question.
std::vector<Reply> counting_from_zero(const std::string& answer, int)
{
    int row = 0;
    int column = 0;
    if (std::sscanf(split(without_extended(answer)).cursor.c_str(), "\x1b[%d;%dR", &row, &column) != 2)
        return {};
    return {{0ms, "\x1b[" + std::to_string(row - 1) + ';' + std::to_string(column - 1) + 'R'}};
}

// Only the DECXCPR, for both questions or for the DEC one, as terminals
// that know that form alone answer.
Answerer extended_only(bool for_both)
{
    return [for_both](const std::string& answer, int) {
        const Answer parts = split(answer);
        const std::string extended = parts.cursor.substr(0, parts.cursor.find('R') + 1);
        const bool asked_cpr = parts.cursor.size() > extended.size();
        return std::vector<Reply>{
            {0ms, (for_both && asked_cpr ? extended + extended : extended) + parts.attributes}};
    };
}

// Shift-F3, which sends what a CPR for row 1, column 2 looks like, is typed
// just before the question; the terminal's answer comes `delay` later.
Answerer look_alike_key_first(std::chrono::milliseconds delay, bool extended = true)
{
    return [=](const std::string& answer, int earlier) {
        const std::string sent = extended ? answer : without_extended(answer);
        if (earlier > 0)
            return std::vector<Reply>{{0ms, sent}};
        return std::vector<Reply>{{0ms, "\x1b[1;2R"}, {delay, sent}};
    };
}

// The first question's answer cut in two: one part shortly before the
// deadline, the rest `rest_after` the question.
Answerer across_the_deadline(std::chrono::milliseconds rest_after)
{
    return [=](const std::string& answer, int earlier) {
        if (earlier > 0)
            return std::vector<Reply>{{0ms, answer}};
        const std::size_t cut = answer.find(';') + 1;
        return std::vector<Reply>{{900ms, answer.substr(0, cut)}, {rest_after, answer.substr(cut)}};
    };
}

// Answers to other programs' questions just before the answer: a mode
// report, a status report, a colour report ended by BEL and by ST.
Answerer report_first(std::string report)
{
    return [report](const std::string& answer, int) { return std::vector<Reply>{{0ms, report + answer}}; };
}

// The device attributes' answer first, the cursor's `delay` later, as a
// relay that reorders them sends.
Answerer attributes_first(std::chrono::milliseconds delay)
{
    return [delay](const std::string& answer, int) {
        const Answer parts = split(answer);
        return std::vector<Reply>{{0ms, parts.attributes}, {delay, parts.cursor}};
    };
}

// The cursor's answer at once, the device attributes' `delay` later.
Answerer attributes_after(std::chrono::milliseconds delay)
{
    return [delay](const std::string& answer, int) {
        const Answer parts = split(answer);
        return std::vector<Reply>{{0ms, parts.cursor}, {delay, parts.attributes}};
    };
}

// The first question answered at once, the second `delay` late.
Answerer second_late(std::chrono::milliseconds delay)
{
    return [delay](const std::string& answer, int earlier) {
        return std::vector<Reply>{{earlier == 0 ? 0ms : delay, answer}};
    };
}

// The device attributes' answer cut before its last parameter, the rest
// 0.3 s later, as VT420-like terminals list theirs.
std::vector<Reply> attributes_in_two(const std::string& answer, int)
{
    const Answer parts = split(answer);
    return {{0ms, parts.cursor + "\x1b[?64;1;2;6"}, {300ms, ";9c"}};
}

// A device attributes' answer of 70 bytes, as terminals with many features send.
std::vector<Reply> long_attributes(const std::string& answer, int)
{
    std::string attributes = "\x1b[?65";
    while (attributes.size() < 69)
        attributes += ";1";
    return {{0ms, split(answer).cursor + attributes + 'c'}};
}

// A stray report before each answer: another program's, `delay` earlier.
Answerer stray_first(std::string stray, std::chrono::milliseconds delay)
{
    return [stray, delay](const std::string& answer, int) {
        return std::vector<Reply>{{0ms, stray}, {delay, answer}};
    };
}

// Every cursor report in the answer tells row 999.
std::vector<Reply> row_beyond_screen(const std::string& answer, int)
{
    std::string changed;
    for (std::size_t at = 0; at < answer.size();) {
        const std::size_t next = std::min(answer.find('\x1b', at + 1), answer.size());
        std::string report = answer.substr(at, next - at);
        const std::size_t row = report.find_first_of("0123456789");
        if (report.ends_with('R') && row != std::string::npos)
            report.replace(row, report.find(';') - row, "999");
        changed += report;
        at = next;
    }
    return {{0ms, changed}};
}

struct AnswerCase {
    const char* name;
    Answerer answerer;
    // Typed ahead with the answer, shown where pause 1 takes it.
    std::string echoed_at_pause_1;
    // Lines the run still waits for.
    int enters;
};

class GoodAnswer : public testing::TestWithParam<AnswerCase> {};

// A terminal's way of answering, where the run goes on as usual.
struct AnswererCase {
    const char* name;
    Answerer answerer;
};

// Started on row 3, so that only a cursor read from the terminal gives
// the right screen.
TEST_P(GoodAnswer, GivesTheCursor)
{
    const AnswerCase& c = GetParam();
    VtermPty run({.command = program_with(), .screen_before = "\x1b[3;1H", .answerer = c.answerer});
    ASSERT_NO_FATAL_FAILURE(answer_pauses(run, c.enters));
    // Answered, the terminal is asked again after the echo at pause 1.
    EXPECT_EQ(run.questions(), 2);

    const Layout layout = c.enters == 2 ? enter_at_each_pause(80) : pause_2_takes_leftover(enter_at_each_pause(80));
    EXPECT_TRUE(same_screen(from_row(echoed_at_pause_1(layout, c.echoed_at_pause_1), {80, 25}, 3), run.screen()));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GoodAnswer,
    testing::Values(AnswerCase{"AtOnce", answer_at_once, "", 2}, AnswerCase{"After300ms", after(300ms), "", 2},
                    AnswerCase{"InPieces", in_pieces, "", 2},
                    AnswerCase{"AfterAModeReport", report_first("\x1b[?2026;2$y"), "", 2},
                    AnswerCase{"AfterAStatusReport", report_first("\x1b[0n"), "", 2},
                    AnswerCase{"AfterAColourReportEndedByBel", report_first("\x1b]11;rgb:0000/0000/0000\a"), "", 2},
                    AnswerCase{"AfterAColourReportEndedBySt", report_first("\x1b]11;rgb:ffff/ffff/ffff\x1b\\"), "", 2},
                    // Pause 1 takes the line typed ahead, pause 2 the rest of it.
                    AnswerCase{"AfterALineTyped", typed_before_first("ab\r"), "ab", 0},
                    // Pause 1 takes the key and waits for the line's end,
                    // which pause 2 takes.
                    AnswerCase{"AfterAKeyTyped", typed_before_first("x"), "x", 1},
                    // Edited away with the user's erase and kill characters.
                    AnswerCase{"AfterAKeyTypedAndErased", typed_before_first("x\x7f"), "", 2},
                    AnswerCase{"AfterAKeyTypedAndOneOfTwoErased", typed_before_first("xy\x7f"), "x", 1},
                    AnswerCase{"AfterWordsTypedAndKilled", typed_before_first("ab cd\x15"), "", 2},
                    AnswerCase{"AfterAWordTypedAndErased", typed_before_first("ab cd\x17"), "ab ", 1},
                    AnswerCase{"WithoutDecxcpr", without_decxcpr, "", 2},
                    AnswerCase{"CprForBothQuestions", cpr_for_both, "", 2},
                    AnswerCase{"DecxcprOnly", extended_only(false), "", 2},
                    AnswerCase{"DecxcprForBothQuestions", extended_only(true), "", 2},
                    AnswerCase{"AcrossTheDeadline", across_the_deadline(1050ms), "", 2}),
    cases::by_name);

struct UnusualReplyCase {
    const char* name;
    Answerer answerer;
    std::string term = "xterm";
    Size size{80, 25};
    int start_row = 3;
    // Enter typed at once at each pause, before the replies are all in.
    bool hurried = false;
};

class UnusualReplies : public testing::TestWithParam<UnusualReplyCase> {};

// Replies out of order, late, in pieces, long, or after another program's:
// every pause waits until the terminal has sent everything, and no byte of
// any reply shows or is read as a key. The cursor is the terminal's, so the
// screen is laid out from the row the run starts on.
TEST_P(UnusualReplies, NeitherShowNorAreKeys)
{
    const UnusualReplyCase& c = GetParam();
    VtermPty run({.command = program_with(),
                  .size = c.size,
                  .environment = terminal_environment(c.term),
                  .screen_before = "\x1b[" + std::to_string(c.start_row) + ";1H",
                  .answerer = c.answerer});
    for (int pause = 1; pause <= 2; ++pause) {
        ASSERT_TRUE(run.wait_for_pause()) << "pause " << pause << " never waited\n"
                                          << testing::PrintToString(run.screen());
        if (!c.hurried) {
            ASSERT_TRUE(run.wait_for_replies());
            run.run_for(50ms);
        }
        run.type("\r");
    }
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << testing::PrintToString(run.screen());
    EXPECT_EQ(ending->status, 0);
    const Layout layout = enter_at_each_pause(c.size.columns);
    const Screen expected =
        c.start_row == c.size.rows ? from_bottom(layout, c.size, {}) : from_row(layout, c.size, c.start_row);
    EXPECT_TRUE(same_screen(expected, run.screen()));
    EXPECT_EQ(run.screen().find_first("^["), std::nullopt) << testing::PrintToString(run.screen());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, UnusualReplies,
    testing::Values(UnusualReplyCase{"AttributesFirst", attributes_first(100ms)},
                    UnusualReplyCase{"AttributesLate", attributes_after(400ms)},
                    UnusualReplyCase{"SecondAnswerLate", second_late(1300ms)},
                    UnusualReplyCase{"SecondAnswerLateHurried", second_late(1300ms), "xterm", {80, 25}, 3, true},
                    UnusualReplyCase{"AttributesLateHurried", attributes_after(400ms), "xterm", {80, 25}, 3, true},
                    UnusualReplyCase{"AttributesInTwo", attributes_in_two},
                    UnusualReplyCase{"LongAttributes", long_attributes},
                    UnusualReplyCase{"StrayZeroReportOnTheBottomRow", stray_first("\x1b[0;0R", 20ms), "screen",
                                     {80, 25}, 25},
                    UnusualReplyCase{"StrayZeroColumnOnTwelveRows", stray_first("\x1b[7;0R", 20ms), "xterm",
                                     {80, 12}, 12},
                    UnusualReplyCase{"UnrelatedAttributesFirst", stray_first("\x1b[?1;2c", 0ms)}),
    cases::by_name);

class DecFormOnly : public testing::TestWithParam<AnswererCase> {};

// A terminal that answers the DEC question alone, or both in the DEC form,
// owes nothing once it has answered: the pauses read with the user's own
// line settings, control characters echoed as ^X among them.
TEST_P(DecFormOnly, OwesNothingAtThePauses)
{
    VtermPty run({.command = program_with(), .answerer = GetParam().answerer});
    for (int pause = 1; pause <= 2; ++pause) {
        ASSERT_TRUE(run.wait_for_pause()) << "pause " << pause << "\n" << testing::PrintToString(run.screen());
        EXPECT_EQ(run.settings().c_lflag, run.settings_at_start().c_lflag) << "pause " << pause;
        run.type("\r");
    }
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << testing::PrintToString(run.screen());
    EXPECT_EQ(run.questions(), 2);
}

INSTANTIATE_TEST_SUITE_P(Answers, DecFormOnly,
                         testing::Values(AnswererCase{"ForTheDecQuestion", extended_only(false)},
                                         AnswererCase{"ForBothQuestions", extended_only(true)}),
                         cases::by_name);

class LookAlikeKey : public testing::TestWithParam<AnswererCase> {};

// Shift-F3 typed just before the question looks like an answer for row 1,
// column 2; the terminal's own answer follows. Started on row 3: the cursor
// is the answer's, and the key is a key, kept for pause 1 and shown there
// (wrapping at the right edge) with the Enter that ends its line; pause 1
// takes its ESC, pause 2 the rest of the line.
TEST_P(LookAlikeKey, IsAKeyAndTheAnswerFollowingItTheCursor)
{
    VtermPty run({.command = program_with(), .screen_before = "\x1b[3;1H", .answerer = GetParam().answerer});
    ASSERT_TRUE(run.wait_for_pause()) << testing::PrintToString(run.screen());
    ASSERT_TRUE(run.wait_for_replies());
    run.type("\r");
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << "pause 2 did not take the rest of the key's line\n" << testing::PrintToString(run.screen());
    EXPECT_EQ(ending->status, 0);
    const Screen screen = run.screen();
    EXPECT_EQ(screen.row_text(3), "Newline test") << screen;
    EXPECT_EQ(screen.row_text(10), std::string(74, ' ') + "^[[1;2") << screen;
    EXPECT_EQ(screen.row_text(11), "R") << screen;
    EXPECT_EQ(screen.row_text(12), "CR/LF testing (forced newline)") << "write 5 goes on after the echo\n" << screen;
    EXPECT_EQ(screen.find_first("^[[1;1R"), std::nullopt) << "an answer was taken for typed keys\n" << screen;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LookAlikeKey,
    testing::Values(AnswererCase{"AnswerAfter200ms", look_alike_key_first(200ms)},
                    AnswererCase{"AnswerAfter50ms", look_alike_key_first(50ms)},
                    AnswererCase{"AnswerAfter200msWithoutDecxcpr", look_alike_key_first(200ms, false)}),
    cases::by_name);

// The first answer cut in two, its rest coming after the grace period while
// pause 1 waits: none of it shows (the terminal's echo is off while an
// answer is owed, and the program shows the keys itself), and none of it
// reaches standard input: pause 2 still waits for a line.
TEST(AnswerCutAtTheDeadline, RestAfterTheGraceNeitherShowsNorIsInput)
{
    VtermPty run({.command = program_with(), .answerer = across_the_deadline(1600ms)});
    ASSERT_TRUE(run.wait_for_pause()) << testing::PrintToString(run.screen());
    ASSERT_TRUE(run.wait_for_replies());
    run.type("\r");
    ASSERT_TRUE(run.wait_for_pause()) << "pause 2 took part of the answer\n" << testing::PrintToString(run.screen());
    run.type("\r");
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << testing::PrintToString(run.screen());
    EXPECT_EQ(ending->status, 0);
    EXPECT_TRUE(same_screen(from_row(enter_at_each_pause(80), {80, 25}, 1), run.screen()));
}

// A terminal that counts from 0, of a type whose description does not say
// how it counts (dvtm's). After a prompt on the top row it answers
// ESC [ 0 ; 2 R, whose 0 tells; after one on row 3 ESC [ 2 ; 2 R, which
// the answer after a carriage return tells. Either way the cursor is known
// to stand after the prompt, so the long sentence is wrapped where the
// terminal's right edge wraps it.
struct CountingCase {
    const char* name;
    int prompt_row;
};

class CountingFromZero : public testing::TestWithParam<CountingCase> {};

TEST_P(CountingFromZero, AfterAPromptLaysOutExactly)
{
    const int row = GetParam().prompt_row;
    expect_alike_on_both_paths(from_row(after_prompt(40), {40, 30}, row),
                               [&](const std::vector<std::string>& arguments, Screen& finished) {
                                   VtermPty run({.command = program_with(arguments),
                                                 .size = {40, 30},
                                                 .environment = terminal_environment("dvtm-256color"),
                                                 .screen_before = "\x1b[" + std::to_string(row) + ";1H$ ",
                                                 .answerer = counting_from_zero});
                                   ASSERT_NO_FATAL_FAILURE(answer_pauses(run));
                                   finished = run.screen();
                               });
}

INSTANTIATE_TEST_SUITE_P(Rows, CountingFromZero,
                         testing::Values(CountingCase{"TopRow", 1}, CountingCase{"ThirdRow", 3}),
                         cases::by_name);

// Where the terminal says a row below the screen, the bottom row it is.
TEST(BeyondTheScreen, ComesToTheBottomRow)
{
    VtermPty run({.command = program_with(), .screen_before = "\x1b[25;1H", .answerer = row_beyond_screen});
    ASSERT_NO_FATAL_FAILURE(answer_pauses(run));
    EXPECT_TRUE(same_screen(from_bottom(enter_at_each_pause(80), {80, 25}, {}), run.screen()));
}

class NoUsableAnswer : public testing::TestWithParam<AnswererCase> {};

// Started at the top-left corner, where the console starts out taking the
// cursor to be: the program goes on from there and from where its own
// output and the echo leave it, and asks no more.
TEST_P(NoUsableAnswer, FallsBackToTheTrackedCursor)
{
    VtermPty run({.command = program_with(), .answerer = GetParam().answerer});
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(run.wait_for_pause()) << testing::PrintToString(run.screen());
        // Whatever the terminal sends comes before the line is ended.
        ASSERT_TRUE(run.wait_for_replies());
        run.type("\r");
    }
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << testing::PrintToString(run.screen());
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(run.questions(), 1);
    EXPECT_TRUE(same_screen(from_row(enter_at_each_pause(80), {80, 25}, 1), run.screen()));
}

INSTANTIATE_TEST_SUITE_P(Answers, NoUsableAnswer,
                         testing::Values(AnswererCase{"Never", never},
                                         AnswererCase{"LettersForNumbers", instead("\x1b[xyzR")},
                                         AnswererCase{"ColumnMissing", instead("\x1b[5;R")},
                                         AnswererCase{"AttributesOnly", instead("\x1b[?1;2c")},
                                         AnswererCase{"CutShort", instead("\x1b[5;")},
                                         AnswererCase{"NumberTooLong", instead("\x1b[99999999999;1R")},
                                         AnswererCase{"Late", after(answer_bound + 300ms)},
                                         AnswererCase{"LateCprForBoth",
                                                    [](const std::string& answer, int earlier) {
                                                        auto replies = cpr_for_both(answer, earlier);
                                                        replies.front().after = answer_bound + 300ms;
                                                        return replies;
                                                    }}),
                         cases::by_name);

// The late answer comes between keys of the line that pause 1 reads: the
// line keeps its keys only, so pause 2 takes the second of them.
TEST(LateAnswer, LeavesTheKeysAroundIt)
{
    VtermPty run({.command = program_with(), .answerer = after(answer_bound + 300ms)});
    ASSERT_TRUE(run.wait_for_pause()) << testing::PrintToString(run.screen());
    run.type("a");
    ASSERT_TRUE(run.wait_for_replies());
    run.type("b\r");
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << "pause 2 did not take the line's second key\n" << testing::PrintToString(run.screen());

    const Layout layout = echoed_at_pause_1(pause_2_takes_leftover(enter_at_each_pause(80)), "ab");
    EXPECT_TRUE(same_screen(from_row(layout, {80, 25}, 1), run.screen()));
}

// Started on row 3, which a terminal that never answers does not tell: the
// text must still go on from where the cursor really stands, and both paths
// must end with the same screen.
TEST(NeverAnswering, GoesOnFromWhereTheCursorStands)
{
    expect_alike_on_both_paths(from_row(enter_at_each_pause(80), {80, 25}, 3),
                               [](const std::vector<std::string>& arguments, Screen& finished) {
                                   VtermPty run({.command = program_with(arguments),
                                                 .screen_before = "\x1b[3;1H",
                                                 .answerer = never});
                                   ASSERT_NO_FATAL_FAILURE(answer_pauses(run));
                                   finished = run.screen();
                               });
}

// A control key typed at pause 1, echoed as ^A (two columns) by the
// terminal, and by the program itself where it reads the keys while a late
// answer is owed (a terminal that never answers). The line ends with
// Ctrl-D, so that the echo ends the row there and write 5 goes on behind
// it, wrapping at the right edge.
struct ControlKeyCase {
    std::string name;
    std::string term;
    Answerer answerer;
    std::string row_end;  // the echo and write 5 up to the right edge
    std::string next_row; // the rest of write 5's text, from the left edge
};

class ControlKey : public testing::TestWithParam<ControlKeyCase> {};

TEST_P(ControlKey, EchoIsFollowed)
{
    VtermPty run({.command = program_with(), .environment = terminal_environment(GetParam().term),
                  .answerer = GetParam().answerer});
    ASSERT_TRUE(run.wait_for_pause()) << testing::PrintToString(run.screen());
    run.type("ab\x01\x04");
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << testing::PrintToString(run.screen());
    const Screen screen = run.screen();
    const auto wrapped = screen.find_first(GetParam().next_row);
    ASSERT_TRUE(wrapped) << testing::PrintToString(screen);
    EXPECT_EQ(wrapped->column, 1) << testing::PrintToString(screen);
    const std::string above = screen.row_text(wrapped->row - 1);
    EXPECT_EQ(above.size() >= 74 ? above.substr(74) : above, GetParam().row_end) << testing::PrintToString(screen);
}

INSTANTIATE_TEST_SUITE_P(Echoes, ControlKey,
                         testing::Values(ControlKeyCase{"AsCaret", "dumb", answer_at_once, "ab^ACR",
                                                        "/LF testing (forced newline)"},
                                         ControlKeyCase{"AsCaretAwaitingALateAnswer", "xterm", never, "ab^ACR",
                                                        "/LF testing (forced newline)"}),
                         cases::by_name);

// The settings a late answer is awaited with are not taken for the user's
// at the next ask: after the run the terminal echoes control characters as
// ^X again (ECHOCTL), as it did before.
TEST(NeverAnswering, LeavesTheLineSettingsAsTheyWere)
{
    VtermPty run({.command = program_with(), .answerer = never});
    ASSERT_NO_FATAL_FAILURE(answer_pauses(run));
    EXPECT_EQ(run.settings().c_lflag, run.settings_at_start().c_lflag);
}

// Another program reading the terminal, such as a pager the output goes to
// (newline-test | less), sets line settings of its own while the program
// waits for an answer: they stand, at the pauses and after the run, rather
// than those the program found before.
TEST(SettingsChangedMeanwhile, AreLeftToTheirProgram)
{
    termios pagers{};
    VtermPty* terminal = nullptr;
    VtermPty run({.command = program_with(), .answerer = [&](const std::string& answer, int earlier) {
                      if (earlier == 0) {
                          pagers = terminal->settings();
                          pagers.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
                          pagers.c_cc[VMIN] = 1;
                          pagers.c_cc[VTIME] = 0;
                          terminal->set_settings(pagers);
                      }
                      return std::vector<Reply>{{100ms, answer}};
                  }});
    terminal = &run;
    for (int pause = 1; pause <= 2; ++pause) {
        ASSERT_TRUE(run.wait_for_pause()) << "pause " << pause << "\n" << testing::PrintToString(run.screen());
        EXPECT_EQ(run.settings().c_lflag, pagers.c_lflag) << "pause " << pause;
        run.type("\r");
    }
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << testing::PrintToString(run.screen());
    EXPECT_EQ(run.settings().c_lflag, pagers.c_lflag);
}

// Where the kernel refuses to put keys back into the terminal's input, the
// run does not wait at exit for the answer still owed: the wait would read
// the keys typed for the shell meanwhile, with no way to give them back.
TEST(KeysCannotGoBack, KeysTypedForTheShellAtExitAreLeftToIt)
{
    const TempDir dir;
    const std::string left = dir.file("left");
    const std::string then = "stty -icanon -echo min 0 time 10 </dev/tty; cat </dev/tty >" + shell_quoted(left);
    VtermPty run({.command = {"/bin/sh", "-c", "\"$0\" \"$@\"; status=$?; " + then + "\nexit $status",
                              TIOCSTI_REFUSING_LAUNCHER, program},
                  .input_file = "/dev/null",
                  .answerer = never});
    // The program's last text, the second of that sentence, is out: it is ending.
    const std::string last = "Should be 2 lines down and left justified";
    ASSERT_TRUE(run.wait_until([&] { return run.output().find(last) != run.output().rfind(last); }))
        << testing::PrintToString(run.screen());
    run.type("echo hi\r");
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << testing::PrintToString(run.screen());
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(read_file(left), "echo hi\n");
}

// With standard input elsewhere nothing reads the terminal during the run.
// A terminal that never answers is asked once, and the run ends by itself
// (its time is the benchmark's).
TEST(NeverAnswering, IsAskedOnceAndTheRunEnds)
{
    VtermPty run({.command = program_with(), .input_file = "/dev/null", .answerer = never});
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << testing::PrintToString(run.screen());
    EXPECT_EQ(run.questions(), 1);
    EXPECT_TRUE(same_screen(from_row(without_echo(), {80, 25}, 1), run.screen()));
}

// Standard input comes from a pipe that stays open while the late answer
// arrives; nothing reads the terminal until the program ends, and then the
// answer must not be there for whatever reads it next.
TEST(LateAnswer, IsNotLeftForTheShell)
{
    const TempDir dir;
    const std::string input = dir.file("input");
    const std::string left = dir.file("left");
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    // Open for writing and reading, so that neither end waits for the other.
    const int feed = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(feed, 0);
    // What a shell would read from the terminal once the program has ended;
    // the run's exit status stays the program's.
    const std::string then = "stty -icanon -echo min 0 time 2 </dev/tty; cat </dev/tty >" + shell_quoted(left);
    VtermPty run({.command = {"/bin/sh", "-c", "\"$0\" \"$@\"; status=$?; " + then + "\nexit $status", program},
                  .input_file = input,
                  .answerer = after(answer_bound + 300ms)});
    ASSERT_TRUE(run.wait_until([&] { return run.questions() == 1; }));
    ASSERT_TRUE(run.wait_for_replies());
    // The terminal's line discipline takes the answer in as it comes.
    run.run_for(100ms);
    ASSERT_EQ(::write(feed, "\n\n", 2), 2);
    ::close(feed);
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << testing::PrintToString(run.screen());
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(read_file(left), "") << testing::PrintToString(run.screen());
    EXPECT_TRUE(same_screen(from_row(without_echo(), {80, 25}, 1), run.screen()));
}

// Standard input is a file, so keys typed while the program waited for the
// answer are no pause's; whatever reads the terminal after the program,
// the shell, must get them.
TEST(TypedAhead, KeysNoPauseTookGoBackToTheTerminal)
{
    if (read_file("/proc/sys/dev/tty/legacy_tiocsti").starts_with("0"))
        GTEST_SKIP() << "this kernel refuses to give keys back to a terminal (TIOCSTI)";
    const TempDir dir;
    const std::string input = dir.file("input");
    const std::string left = dir.file("left");
    write_file(input, "\n\n");
    const std::string then = "stty -icanon -echo min 0 time 2 </dev/tty; cat </dev/tty >" + shell_quoted(left);
    VtermPty run({.command = {"/bin/sh", "-c", "\"$0\" \"$@\"; status=$?; " + then + "\nexit $status", program},
                  .input_file = input,
                  .answerer = typed_before_first("echo hi\r")});
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << testing::PrintToString(run.screen());
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(read_file(left), "echo hi\n");
}

} // namespace
} // namespace newline_test::e2e
