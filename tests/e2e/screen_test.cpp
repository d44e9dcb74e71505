// The real newline-test inside GNU screen, with back-colour erase off (its
// default) and on: screen draws its window on a tmux pane, and tmux reads
// the finished screen back cell by cell, with colours and the cursor. The
// program takes the terminal type that screen gives it, and with it what
// that type's description says.
#include "case_names.h"
#include "expected_screen.h"
#include "files.h"
#include "pane_runs.h"
#include "program.h"
#include "tmux_pane.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;

// A GNU screen of its own: its sockets in a directory of the test's, no
// system or user configuration, and the one setting under test. When tmux
// goes away screen ends with it rather than detach.
class GnuScreen {
public:
    explicit GnuScreen(bool back_colour_erase) : sockets_(dir_.file("sockets")), rc_(dir_.file("screenrc"))
    {
        std::filesystem::create_directory(sockets_);
        std::filesystem::permissions(sockets_, std::filesystem::perms::owner_all);
        write_file(rc_, std::string("startup_message off\nautodetach off\ndefbce ") +
                            (back_colour_erase ? "on" : "off") + "\n");
    }

    std::vector<std::string> command() const
    {
        return {"env", "SCREENDIR=" + sockets_, "SYSSCREENRC=/dev/null", SCREEN_PROGRAM, "-c", rc_};
    }

private:
    TempDir dir_;
    std::string sockets_;
    std::string rc_;
};

struct Setting {
    const char* name;
    bool back_colour_erase;
    // The terminal type screen gives its window.
    const char* term;
};

const Setting settings[] = {{"DefbceOff", false, "screen"}, {"DefbceOn", true, "screen-bce"}};

struct StartCase {
    const char* name;
    Size size;
    int start_row;
    std::string_view prompt;
    Layout layout;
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

// A known difference: a terminal that never answers, the run started after
// the prompt on 40 columns. The program cannot learn that the prompt took two
// columns, so it counts from the left edge: the terminal wraps the long
// sentence two characters before the program expects, the program's own
// move to the next row comes after that, and the texts placed by line feeds
// alone stand two columns left of their place until pause 1's Enter starts
// a line.
Layout never_answers_after_prompt_40()
{
    return Layout{
        .texts =
            {
                {0, 1, "$ ", Ink::plain},
                {0, 3, "Newline test"},
                {2, 15, "This should be 2 lines dow"},
                {3, 1, "n "},
                {4, 1, "and left justified"},
                {7, 19, "Test #2"},
                {8, 26, "More text"},
                {10, 1, "CR/LF testing (forced newline)"},
                {12, 1, "Should be 2 lines down and left justifie"},
                {13, 1, "d"},
                {13, 2, "Printf test", Ink::plain},
                {15, 1, "This should be 2 lines down and left jus", Ink::plain},
                {16, 1, "tified", Ink::plain},
                {19, 1, "Test #2", Ink::plain},
                {20, 1, "More text", Ink::plain},
                {22, 1, "CR/LF testing (forced newline)", Ink::plain},
                {24, 1, "Should be 2 lines down and left justifie", Ink::plain},
                {25, 1, "d", Ink::plain},
            },
        .pause_1 = {35, 9},
        .pause_2 = {1, 21},
        .end = {1, 26},
    };
}

const StartCase starts[] = {
    {"Top80", {80, 30}, 1, "", enter_at_each_pause(80)},
    {"Top40", {40, 30}, 1, "", enter_at_each_pause(40)},
    {"MidRow80", {80, 30}, 2, "$ ", after_prompt(80)},
    {"MidRow40", {40, 30}, 2, "$ ", after_prompt(40)},
    {"BottomRow80", {80, 30}, 30, "", enter_at_each_pause(80)},
    {"BottomRow40", {40, 30}, 30, "", enter_at_each_pause(40)},
    {"NeverAnswersTop80", {80, 30}, 1, "", enter_at_each_pause(80), false},
    {"NeverAnswersTop40", {40, 30}, 1, "", enter_at_each_pause(40), false},
    {"NeverAnswersMidRow80", {80, 30}, 2, "$ ", after_prompt(80), false},
    {"NeverAnswersMidRow40", {40, 30}, 2, "$ ", never_answers_after_prompt_40(), false},
    {"NeverAnswersBottomRow80", {80, 30}, 30, "", enter_at_each_pause(80), false},
    {"NeverAnswersBottomRow40", {40, 30}, 30, "", enter_at_each_pause(40), false},
    // screen shows no direct colour: the 16 colours it does show are used.
    {"TruecolorHandedOnBottomRow40", {40, 30}, 30, "", enter_at_each_pause(40), true, "truecolor"},
    // The echo of the key where write 4 left the cursor.
    {"KeyAtPause1Top80", {80, 30}, 1, "", echoed_at_pause_1(pause_2_takes_leftover(enter_at_each_pause(80)), "x"), true,
     nullptr, true},
};

std::vector<std::string> newline_test(const std::vector<std::string>& arguments, const StartCase& c)
{
    std::vector<std::string> command;
    if (!c.answers)
        command.push_back(QUERY_DROPPING_RELAY);
    command.insert(command.end(), {"env", "-u", "NO_COLOR", "-u", "COLORTERM"});
    if (c.colorterm)
        command.push_back(std::string("COLORTERM=") + c.colorterm);
    const std::vector<std::string> words = program_with(arguments);
    command.insert(command.end(), words.begin(), words.end());
    return command;
}

class InsideGnuScreen : public testing::TestWithParam<std::tuple<Setting, StartCase>> {};

TEST_P(InsideGnuScreen, FinishedScreenIsLaidOutAlikeOnBothPaths)
{
    // References rather than a structured binding: clang before 16 lets no
    // lambda capture one.
    const Setting& setting = std::get<Setting>(GetParam());
    const StartCase& c = std::get<StartCase>(GetParam());
    Layout layout = c.layout;
    // A known difference: where the terminal never answers and has no bce,
    // nothing tells the program which of its moves down scroll, so the rows
    // they bring in keep screen's own background. With bce they go in the
    // console's colours, which fills such rows as it must.
    if (!c.answers && !setting.back_colour_erase)
        layout.scrolled_in.clear();
    const Screen expected = c.start_row == c.size.rows ? from_bottom(layout, c.size, {})
                                                       : from_row(layout, c.size, c.start_row);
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
                         [](const testing::TestParamInfo<std::tuple<Setting, StartCase>>& info) {
                             return std::string(std::get<Setting>(info.param).name) + "_" +
                                    std::get<StartCase>(info.param).name;
                         });

} // namespace
} // namespace newline_test::e2e
