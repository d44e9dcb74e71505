// The real newline-test in Emacs' terminal: `emacs -nw -Q` runs it through
// `ansi-term` (TERM=eterm-color: no bce, 8 colours and their bright
// versions) on a tmux pane sized so that the term window is exactly the
// screen under test, and tmux reads back what Emacs shows, cell by cell.
// Nothing forces a redraw: the screen is compared as Emacs draws it.
#include "case_names.h"
#include "console_paths.h"
#include "expected_screen.h"
#include "files.h"
#include "pane_runs.h"
#include "program.h"
#include "tmux_pane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;

// The pane of Emacs' frame: the term window above its mode line and echo
// area, and a column for the continuation glyph.
Size pane_for(Size screen)
{
    return {screen.columns + 1, screen.rows + 2};
}

// The script that ansi-term runs (it takes a program, not a command line):
// the cursor placed, the program run, its status kept, and then nothing, so
// that Emacs writes no message of the process's end onto the screen.
std::string script(const TmuxPane& pane, const std::vector<std::string>& arguments, Size screen, int start_row,
                   std::string_view prompt)
{
    const std::string size_words = std::to_string(screen.rows) + " " + std::to_string(screen.columns);
    // Emacs makes the terminal a row short of its window; it is set to the
    // window's size once it has started, which the run waits for.
    std::string command = "exec >/dev/tty\n";
    command += "for i in $(seq 400); do [ \"$(stty size)\" = " + shell_quoted(size_words) +
               " ] && break; sleep 0.05; done\n";
    command += "stty size >" + shell_quoted(pane.file("size")) + "\n";
    command += placed_at(start_row, prompt) + "\n";
    command += "env -u NO_COLOR -u COLORTERM";
    for (const std::string& word : program_with(arguments))
        command += " " + shell_quoted(word);
    command += "\necho $? >" + shell_quoted(pane.file("status")) + "\nexec sleep 600\n";
    return "#!/bin/sh\n" + command;
}

// Emacs with nothing of a user's configuration, no native compilation of
// the Lisp it loads, no menu bar, an echo area that stays one line high
// whatever message it shows, and the terminal set to the size of its window.
// Emacs sizes the terminal afresh at each redisplay from its window, and a
// redisplay before the menu bar has gone took a row too few for good: the
// size it takes is the screen's, whatever the window is at that moment.
std::string emacs_running(const std::string& script_path, Size screen)
{
    const std::string size = std::to_string(screen.rows) + " " + std::to_string(screen.columns);
    const std::string fixed_size = "'(" + std::to_string(screen.columns) + " . " + std::to_string(screen.rows) + ")";
    const std::string lisp = "(progn (setq native-comp-deferred-compilation nil) (menu-bar-mode -1) (setq resize-mini-windows nil) "
                             "(setq-default window-adjust-process-window-size-function (lambda (_process _windows) " +
                             fixed_size + ")) "
                             "(ansi-term \"" + script_path +
                             "\") (term-reset-size " + size +
                             ") (set-process-window-size (get-buffer-process (current-buffer)) " + size + "))";
    return std::string(EMACS_PROGRAM) + " -nw -Q --eval " + shell_quoted(lisp);
}

// The term window: the pane's top-left `size` cells.
Screen term_window(const Screen& pane, Size size)
{
    Screen window(size);
    for (int row = 1; row <= size.rows; ++row) {
        for (int column = 1; column <= size.columns; ++column)
            window.at({column, row}) = pane.at({column, row});
    }
    window.cursor = pane.cursor;
    return window;
}

// On 40 columns a run from the top ends a row below a screen of 25, after
// standard output's last line end: the screen of a taller terminal, its top
// rows scrolled away by that one line end.
Screen fitted(const Layout& layout, Size size, int start_row)
{
    const Screen tall = from_row(layout, {size.columns, size.rows + 5}, start_row);
    const int scrolled = std::max(tall.cursor.row - size.rows, 0);
    Screen screen(size);
    for (int row = 1; row <= size.rows; ++row) {
        for (int column = 1; column <= size.columns; ++column)
            screen.at({column, row}) = tall.at({column, row + scrolled});
    }
    screen.cursor = {tall.cursor.column, tall.cursor.row - scrolled};
    return screen;
}

struct EmacsCase {
    const char* name;
    Size size;
    int start_row;
    std::string_view prompt;
    Layout layout;
};

class InsideEmacs : public testing::TestWithParam<EmacsCase> {};

TEST_P(InsideEmacs, FinishedScreenIsLaidOutAlikeOnBothPaths)
{
    const EmacsCase& c = GetParam();
    const Screen expected = c.start_row == c.size.rows ? from_bottom(c.layout, c.size, {})
                                                       : fitted(c.layout, c.size, c.start_row);
    expect_alike_on_both_paths(expected, [&](const std::vector<std::string>& arguments, Screen& finished) {
        TmuxPane pane(pane_for(c.size));
        const std::string script_path = pane.file("run.sh");
        write_file(script_path, script(pane, arguments, c.size, c.start_row, c.prompt));
        std::filesystem::permissions(script_path, std::filesystem::perms::owner_all);
        // A home of the pane's own: nothing Emacs keeps (such as natively
        // compiled Lisp) lands in the user's.
        pane.start_process(emacs_running(script_path, c.size), {"HOME=" + pane.directory()});
        // Emacs starts in its own time: the first pause is awaited longer.
        for (std::size_t i = 0; i < enter_at_both_pauses.size(); ++i) {
            const Pause& pause = enter_at_both_pauses[i];
            ASSERT_TRUE(pane.wait_for(pause.reached, i == 0 ? 8 * patience : patience))
                << "pause " << i + 1 << " not reached:" << pane.last();
            pane.send_keys(pause.keys);
        }
        ASSERT_TRUE(eventually([&] { return read_file(pane.file("status")) == "0\n"; }))
            << "the run did not end with status 0:" << pane.last();
        EXPECT_EQ(read_file(pane.file("size")), std::to_string(c.size.rows) + " " + std::to_string(c.size.columns) + "\n");
        // Given time to settle; the screen is compared after, whatever the wait found.
        static_cast<void>(
            pane.wait_for([&](const Screen& s) { return same_characters(expected, term_window(s, c.size)); }));
        finished = term_window(pane.screen(), c.size);
    });
}

INSTANTIATE_TEST_SUITE_P(Emacs, InsideEmacs,
                         testing::Values(EmacsCase{"Top80", {80, 25}, 1, "", enter_at_each_pause(80)},
                                         EmacsCase{"Top40", {40, 25}, 1, "", enter_at_each_pause(40)},
                                         EmacsCase{"MidRow80", {80, 25}, 2, "$ ", after_prompt(80)},
                                         EmacsCase{"MidRow40", {40, 25}, 2, "$ ", after_prompt(40)},
                                         EmacsCase{"BottomRow80", {80, 25}, 25, "", enter_at_each_pause(80)},
                                         EmacsCase{"BottomRow40", {40, 25}, 25, "", enter_at_each_pause(40)}),
                         cases::by_name);

} // namespace
} // namespace newline_test::e2e
