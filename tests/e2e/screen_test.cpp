// The real newline-test inside GNU screen, with back-colour erase off (its
// default) and on: screen draws its window on a tmux pane, and tmux reads
// the finished screen back cell by cell, with colours and the cursor. The
// program takes the terminal type that screen gives it, and with it what
// that type's description says.
#include "case_names.h"
#include "expected_screen.h"
#include "files.h"
#include "gnu_screen.h"
#include "pane_runs.h"
#include "program.h"
#include "tmux_pane.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;

struct Setting {
    const char* name;
    bool back_colour_erase;
    // The terminal type screen gives its window.
    const char* term;
};

const Setting settings[] = {{"DefbceOff", false, "screen"}, {"DefbceOn", true, "screen-bce"}};

// A start, with how the terminal around screen answers and what it hands
// on.
struct ScreenCase : StartCase {
    // False: a relay between the program and screen drops the cursor query,
    // so the terminal never answers it.
    bool answers = true;
    // COLORTERM as the terminal around screen set it, handed on to screen's
    // windows; null leaves it unset.
    const char* colorterm = nullptr;
    // "x" and Enter at pause 1, which pause 2 then takes the LF of, rather
    // than Enter at each pause.
    bool key_at_pause_1 = false;
};

// Each start with a terminal that answers, and with one that never does. A
// known difference: a terminal that never answers, the run started after
// the prompt on 40 columns. The program cannot learn that the prompt took
// two columns, so it counts from the left edge.
std::vector<ScreenCase> screen_cases()
{
    std::vector<ScreenCase> cases;
    for (const StartCase& start : starts_at_80_and_40("", after_prompt(40)))
        cases.push_back({start});
    for (const StartCase& start : starts_at_80_and_40("NeverAnswers", after_prompt_miscounted_40(2)))
        cases.push_back({start, false});
    // screen shows no direct colour: the 16 colours it does show are used.
    cases.push_back({{"TruecolorHandedOnBottomRow40", {40, 30}, 30, "", enter_at_each_pause(40)}, true, "truecolor"});
    // The echo of the key where write 4 left the cursor.
    cases.push_back({{"KeyAtPause1Top80", {80, 30}, 1, "",
                      echoed_at_pause_1(pause_2_takes_leftover(enter_at_each_pause(80)), "x")},
                     true,
                     nullptr,
                     true});
    return cases;
}

const std::vector<ScreenCase> starts = screen_cases();

std::vector<std::string> newline_test(const std::vector<std::string>& arguments, const ScreenCase& c)
{
    std::vector<std::string> command;
    if (!c.answers)
        command.push_back(QUERY_DROPPING_RELAY);
    std::vector<std::string> settings;
    if (c.colorterm)
        settings.push_back(std::string("COLORTERM=") + c.colorterm);
    const std::vector<std::string> words = without_colour_preferences(program_with(arguments), settings);
    command.insert(command.end(), words.begin(), words.end());
    return command;
}

class InsideGnuScreen : public testing::TestWithParam<std::tuple<Setting, ScreenCase>> {};

TEST_P(InsideGnuScreen, FinishedScreenIsLaidOutAlikeOnBothPaths)
{
    // References rather than a structured binding: clang before 16 lets no
    // lambda capture one.
    const Setting& setting = std::get<Setting>(GetParam());
    const ScreenCase& c = std::get<ScreenCase>(GetParam());
    Layout layout = c.layout;
    // A known difference: where the terminal never answers and has no bce,
    // nothing tells the program which of its moves down scroll, so the rows
    // they bring in keep screen's own background. With bce they go in the
    // console's colours, which fills such rows as it must.
    if (!c.answers && !setting.back_colour_erase)
        layout.scrolled_in.clear();
    const Screen expected = from_start(layout, c.size, c.start_row);
    expect_alike_on_both_paths(expected, [&](const std::vector<std::string>& arguments, Screen& finished) {
        GnuScreen screen(setting.back_colour_erase);
        TmuxPane pane(c.size);
        const std::string term_file = shell_quoted(pane.file("term"));
        pane.start({.command = newline_test(arguments, c),
                    .before = "printf %s \"$TERM\" >" + term_file + "\n" + placed_at(c.start_row, c.prompt),
                    .inside = screen.command()});
        const std::vector<Pause> key_at_pause_1{{at_pause_1, {"x", "Enter"}}};
        finish_run(pane, c.key_at_pause_1 ? key_at_pause_1 : enter_at_both_pauses, 0, expected, finished);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(read_file(pane.file("term")), setting.term);
    });
}

INSTANTIATE_TEST_SUITE_P(Screen, InsideGnuScreen, testing::Combine(testing::ValuesIn(settings), testing::ValuesIn(starts)),
                         [](const testing::TestParamInfo<std::tuple<Setting, ScreenCase>>& info) {
                             return std::string(std::get<Setting>(info.param).name) + "_" +
                                    std::get<ScreenCase>(info.param).name;
                         });

} // namespace
} // namespace newline_test::e2e
