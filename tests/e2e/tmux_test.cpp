// The real newline-test in tmux panes: the finished screen read back cell by
// cell, on both console paths, for the ways a run can start and be answered,
// with standard input and output redirected, and without a terminal.
#include "case_names.h"
#include "console_paths.h"
#include "expected_screen.h"
#include "program.h"
#include "program_texts.h"
#include "pane_runs.h"
#include "tmux_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;

// The program is told that it is on a VT with the 16 colours, as the tmux
// that shows it is, whatever the environment of the test run says.
std::vector<std::string> newline_test(const std::vector<std::string>& arguments)
{
    return without_colour_preferences(program_with(arguments), {"TERM=screen"});
}

const Ending exited_with_0{.status = 0};

// A shell redirection, such as "<" or "2>", from or to a file.
std::string redirection(std::string_view direction, const std::string& path)
{
    std::string r(direction);
    r += shell_quoted(path);
    return r;
}

// ---------------------------------------------------------------------------
// Expected screens

const Layout worked_80 = enter_at_each_pause(80);
// 40 columns: write 1's sentence and write 6 wrap on the console route, and
// the terminal wraps the standard-output sentences.
const Layout worked_40 = enter_at_each_pause(40);
const Layout after_prompt_80 = after_prompt(80);
const Layout after_prompt_40 = after_prompt(40);

// Pause 1 answered with "x" and Enter: the echo shows the x where write 4
// left the cursor, and pause 2 takes the LF without waiting, so nothing
// moves standard output's last two writes down a row.
const Layout one_character_80 = echoed_at_pause_1(pause_2_takes_leftover(worked_80), "x");

// Standard input from a file: no echo, so write 5 starts where write 4 left
// the cursor, in column 75, and wraps.
const Layout input_from_file_80 = without_echo();

// Standard output away from the screen: the console phase only, and the
// echo of pause 2's Enter.
const Layout console_phase_80 = console_route_only(worked_80, {1, 11});

// The console route's bytes with neither a terminal nor typing: no echo.
const Layout console_phase_unanswered_80 = console_route_only(without_echo(), {42, 10});

// ---------------------------------------------------------------------------
// Runs

// With standard output away from the screen, write 6 is the last one shown:
// the cursor stands right after its sentence.
bool at_pause_2_after_console_phase(const Screen& screen)
{
    constexpr std::string_view last_sentence = "Should be 2 lines down and left justified";
    const auto sentence = screen.find_last(last_sentence);
    return sentence && screen.cursor == Position{sentence->column + static_cast<int>(last_sentence.size()),
                                                 sentence->row};
}

// ---------------------------------------------------------------------------
// The harness itself, against what tmux is known to hold.

TEST(TmuxPaneHarness, ReadsCharactersColoursErasedBackgroundsAndCursor)
{
    TmuxPane pane({20, 4});
    // Row 2 carries row 1's colours on; row 3 ends erased in blue.
    pane.start({.command = {"printf", "\\033[96;40mA\\n B\\033[m C\\n\\033[38;5;200;48;5;17mD\\033[44m\\033[K\\033[m"}});
    ASSERT_EQ(pane.wait_for_end(), exited_with_0);

    Screen expected({20, 4});
    expected.at({1, 1}) = {U'A', light_cyan, black};
    expected.at({1, 2}) = {U' ', light_cyan, black};
    expected.at({2, 2}) = {U'B', light_cyan, black};
    expected.at({4, 2}) = {U'C', default_colour, default_colour};
    expected.at({1, 3}) = {U'D', 200, 17};
    expected.cursor = {2, 3};
    ASSERT_TRUE(pane.wait_for([&](const Screen& s) { return s == expected; })) << pane.last();

    for (int column = 2; column <= 20; ++column)
        expected.at({column, 3}) = {U' ', default_colour, 4};
    EXPECT_EQ(pane.screen(), expected);
}

// ---------------------------------------------------------------------------
// The finished screen at the console, by where the run starts and how the
// pauses are answered.

struct ConsoleCase {
    const char* name;
    Size size;
    int start_row;
    std::string_view prompt;
    const Layout* layout;
    std::vector<Pause> pauses;
};

class FinishedScreen : public testing::TestWithParam<ConsoleCase> {};

TEST_P(FinishedScreen, IsLaidOutAlikeOnBothPaths)
{
    const ConsoleCase& c = GetParam();
    // A run started on the bottom row scrolls at every line end, and ends
    // with the cursor on the bottom row.
    const Screen expected = from_start(*c.layout, c.size, c.start_row);

    expect_alike_on_both_paths(expected, [&](const std::vector<std::string>& arguments, Screen& finished) {
        TmuxPane pane(c.size);
        pane.start({.command = newline_test(arguments), .before = placed_at(c.start_row, c.prompt)});
        finish_run(pane, c.pauses, 0, expected, finished);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Console, FinishedScreen,
    testing::Values(ConsoleCase{"WorkedExample80", {80, 30}, 2, "", &worked_80, enter_at_both_pauses},
                    ConsoleCase{"WorkedExample40", {40, 30}, 2, "", &worked_40, enter_at_both_pauses},
                    ConsoleCase{"BottomRow80", {80, 30}, 30, "", &worked_80, enter_at_both_pauses},
                    ConsoleCase{"BottomRow40", {40, 30}, 30, "", &worked_40, enter_at_both_pauses},
                    ConsoleCase{"MidRow80", {80, 30}, 2, "$ ", &after_prompt_80, enter_at_both_pauses},
                    ConsoleCase{"MidRow40", {40, 30}, 2, "$ ", &after_prompt_40, enter_at_both_pauses},
                    ConsoleCase{"OneCharacterAtPause1", {80, 30}, 2, "", &one_character_80, {{at_pause_1, {"x", "Enter"}}}}),
    cases::by_name);

// ---------------------------------------------------------------------------
// Standard input from a file: neither pause waits, whatever the file holds.

struct InputCase {
    const char* name;
    std::string_view contents;
};

class InputFromFile : public testing::TestWithParam<InputCase> {};

TEST_P(InputFromFile, NeitherPauseWaits)
{
    const Screen expected = from_row(input_from_file_80, {80, 30}, 2);
    expect_alike_on_both_paths(expected, [&](const std::vector<std::string>& arguments, Screen& finished) {
        TmuxPane pane({80, 30});
        write_file(pane.file("input"), GetParam().contents);
        pane.start({.command = newline_test(arguments),
                    .redirections = redirection("<", pane.file("input")),
                    .before = placed_at(2)});
        finish_run(pane, {}, 0, expected, finished);
    });
}

INSTANTIATE_TEST_SUITE_P(Input, InputFromFile,
                         testing::Values(InputCase{"TwoLines", "yes\r\nno\r\n"}, InputCase{"Empty", ""},
                                         InputCase{"CtrlZAfterOneCharacter", std::string_view("a\x1a b", 4)}),
                         cases::by_name);

// ---------------------------------------------------------------------------
// Standard output away from the screen: the console phase alone is shown.

struct OutputCase {
    const char* name;
    // Empty: a file of the test's own.
    std::string_view device;
    int exit_status;
    std::string_view errors;
    std::string_view file_bytes;
};

class OutputAway : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputAway, ScreenShowsTheConsolePhaseOnly)
{
    const OutputCase& c = GetParam();
    const Screen expected = from_row(console_phase_80, {80, 30}, 2);
    expect_alike_on_both_paths(expected, [&](const std::vector<std::string>& arguments, Screen& finished) {
        TmuxPane pane({80, 30});
        const std::string output = c.device.empty() ? pane.file("output") : std::string(c.device);
        pane.start({.command = newline_test(arguments),
                    .redirections = redirection(">", output) + redirection(" 2>", pane.file("errors")),
                    .before = placed_at(2)});
        // Pause 2 still waits: standard input is the terminal.
        finish_run(pane, {{at_pause_1, {"Enter"}}, {at_pause_2_after_console_phase, {"Enter"}}}, c.exit_status,
                   expected, finished);
        EXPECT_EQ(read_file(pane.file("errors")), c.errors);
        if (c.device.empty()) {
            EXPECT_EQ(read_file(output), c.file_bytes);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Output, OutputAway,
    testing::Values(OutputCase{"ToFile", "", 0, "", standard_output_bytes},
                    OutputCase{"ToFullDevice", "/dev/full", 1,
                               "newline-test: standard output: No space left on device\n", ""}),
    cases::by_name);

// ---------------------------------------------------------------------------
// The tty's output settings, which rewrite what standard output and the echo
// show, leave the console's screen as it is: its bytes go out unprocessed.
// Standard output goes to a file, whose text the settings would change.

struct SettingsCase {
    const char* name;
    const char* stty;
};

class OutputSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(OutputSettings, LeaveTheConsolesScreenAsItIs)
{
    const Screen expected = from_row(console_phase_80, {80, 30}, 2);
    expect_alike_on_both_paths(expected, [&](const std::vector<std::string>& arguments, Screen& finished) {
        TmuxPane pane({80, 30});
        pane.start({.command = newline_test(arguments),
                    .redirections = redirection(">", pane.file("output")),
                    .before = std::string("stty ") + GetParam().stty + "\n" + placed_at(2),
                    .after = "stty sane"});
        finish_run(pane, {{at_pause_1, {"Enter"}}, {at_pause_2_after_console_phase, {"Enter"}}}, 0, expected,
                   finished);
        EXPECT_EQ(read_file(pane.file("output")), standard_output_bytes);
    });
}

INSTANTIATE_TEST_SUITE_P(Settings, OutputSettings,
                         testing::Values(SettingsCase{"Capitals", "olcuc"}, SettingsCase{"CrAsLf", "ocrnl"},
                                         SettingsCase{"LfAsCr", "onlret"},
                                         SettingsCase{"CapitalsAndCrAsLf", "olcuc ocrnl"}),
                         cases::by_name);

// ---------------------------------------------------------------------------
// No controlling terminal at all.

TEST(NoControllingTerminal, RunEndsWithTheConsoleRouteOnStandardError)
{
    // Without a terminal to ask, the console takes an 80 by 25 screen with
    // the cursor at its top-left corner, and writes plain text: standard
    // error is then most likely a file or a log.
    Screen expected = from_row(console_phase_unanswered_80, {80, 25}, 1);
    for (Cell& cell : expected.cells)
        cell.foreground = cell.background = default_colour;
    expect_alike_on_both_paths(expected, [&](const std::vector<std::string>& arguments, Screen& shown) {
        TempDir dir;
        const Finished finished = run({.argv = newline_test(arguments),
                                       .output = dir.file("output"),
                                       .errors = dir.file("errors"),
                                       .own_session = true},
                                      5s);
        ASSERT_TRUE(finished.in_time);
        EXPECT_EQ(finished.exit_status, 0);
        EXPECT_EQ(read_file(dir.file("output")), standard_output_bytes);

        // What went to standard error, shown on a terminal of that size.
        TmuxPane pane({80, 25});
        pane.start({.command = {"cat", dir.file("errors")}, .before = "stty -opost"});
        ASSERT_EQ(pane.wait_for_end(), exited_with_0);
        // Given time to settle; the screen is compared after, whatever the wait found.
        static_cast<void>(pane.wait_for([&](const Screen& s) { return same_characters(expected, s); }));
        shown = pane.screen();
    });
}

// ---------------------------------------------------------------------------
// The terminal as the shell gets it back.

TEST(TerminalAfterTheRun, HasTheShellsLineSettingsAndColours)
{
    console_paths::on_both([](const std::vector<std::string>& arguments) {
        TmuxPane pane({80, 30});
        const std::string before = shell_quoted(pane.file("before"));
        const std::string after = shell_quoted(pane.file("after"));
        pane.start({.command = newline_test(arguments),
                    .before = "stty -g >" + before + "\n" + placed_at(2),
                    .after = "stty -g >" + after + "\nprintf 'shell text'"});
        for (const Pause& pause : enter_at_both_pauses) {
            ASSERT_TRUE(pane.wait_for(pause.reached)) << pane.last();
            pane.send_keys(pause.keys);
        }
        ASSERT_EQ(pane.wait_for_end(), exited_with_0) << pane.last();

        EXPECT_FALSE(read_file(pane.file("before")).empty());
        EXPECT_EQ(read_file(pane.file("before")), read_file(pane.file("after")));
        // The run ends at the start of row 23 (2 + 21), where the shell's text follows.
        ASSERT_TRUE(pane.wait_for([](const Screen& s) { return s.cursor == Position{11, 23}; })) << pane.last();
        const Screen& screen = pane.last();
        EXPECT_EQ(screen.row_text(23).substr(0, 10), "shell text");
        for (int column = 1; column <= 10; ++column) {
            EXPECT_EQ(screen.at({column, 23}).foreground, default_colour) << "column " << column;
            EXPECT_EQ(screen.at({column, 23}).background, default_colour) << "column " << column;
        }
    });
}

} // namespace
} // namespace newline_test::e2e
