// The real newline-test inside dvtm: dvtm draws its one window over the
// whole of a tmux pane, and tmux reads the finished screen back cell by cell,
// with colours and the cursor. The program takes the terminal type that
// dvtm gives it (dvtm-256color, without bce).
#include "case_names.h"
#include "expected_screen.h"
#include "files.h"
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

// dvtm runs each of its words as a shell command line of its own window:
// the script that the pane would run is handed to it as one word.
const std::vector<std::string> inside_dvtm = {"/bin/sh", "-c", "exec \"$1\" \"$4\"", "sh", DVTM_PROGRAM};

// dvtm reports the cursor counted from 0 (ESC [ 0 ; 0 R at the top left),
// and its description does not say how it counts: a report with a 0 tells
// it, and where the first has none (after the prompt, ESC [ 1 ; 2 R) the
// answer to the question asked again after a carriage return does.
const std::vector<StartCase> starts = starts_at_80_and_40("", after_prompt(40));

class InsideDvtm : public testing::TestWithParam<StartCase> {};

TEST_P(InsideDvtm, FinishedScreenIsLaidOutAlikeOnBothPaths)
{
    const StartCase& c = GetParam();
    const Screen expected = from_start(c.layout, c.size, c.start_row);
    expect_alike_on_both_paths(expected, [&](const std::vector<std::string>& arguments, Screen& finished) {
        TmuxPane pane(c.size);
        const std::string term_file = shell_quoted(pane.file("term"));
        pane.start({.command = without_colour_preferences(program_with(arguments)),
                    .before = "printf %s \"$TERM\" >" + term_file + "\n" + placed_at(c.start_row, c.prompt),
                    .inside = inside_dvtm});
        finish_run(pane, enter_at_both_pauses, 0, expected, finished);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(read_file(pane.file("term")), "dvtm-256color");
    });
}

INSTANTIATE_TEST_SUITE_P(Dvtm, InsideDvtm, testing::ValuesIn(starts), cases::by_name);

} // namespace
} // namespace newline_test::e2e
