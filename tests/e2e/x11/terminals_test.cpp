// The real newline-test on real X11 terminal emulators under Xvfb. Each case
// paints its expected screen cell by cell in the terminal, at the same size
// and font, and compares the program's finished window with it pixel for
// pixel: characters, colours (those of blank cells too) and the cursor, as
// the terminal draws them. Enter is pressed through XTEST.
#include "case_names.h"
#include "console_paths.h"
#include "expected_screen.h"
#include "painter.h"
#include "proc.h"
#include "process.h"
#include "program.h"
#include "terminal_window.h"
#include "terminals.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace newline_test::e2e {

// The terminals, shown by their names.
using cases::PrintTo;

namespace {

// At the left edge of the top row or of row 3, after a prompt ("$ ") on
// row 4, or at the left edge of the bottom row.
enum class Start { top, row_3, mid_row, bottom };

struct Case {
    Start start;
    int columns;
    console_paths::Path path;
    // Whether the terminal answers the program's cursor query; when it does
    // not, a relay between the two keeps the query from it.
    bool answered = true;
    // Whether the program gets the colour preference (COLORTERM) that the
    // terminal itself sets, rather than none.
    bool terminal_colours = false;
};

// The run ends 21 rows below where it starts at 80 columns, 25 at 40: only
// a run started on the bottom row scrolls.
constexpr int rows = 30;


std::string case_name(const TerminalKind& kind, const Case& c)
{
    constexpr const char* starts[] = {"Top", "Row3", "MidRow", "BottomRow"};
    std::string name = kind.name + std::to_string(c.columns);
    if (!c.answered)
        name += "Unanswered";
    name += starts[static_cast<int>(c.start)];
    if (c.terminal_colours)
        name += "ItsColorterm";
    return name + c.path.name;
}

int start_row(Start start)
{
    constexpr int first_rows[] = {1, 3, 4, rows};
    return first_rows[static_cast<int>(start)];
}

// Where COLORTERM says the terminal takes direct colour, and its description
// does not say fewer than 256 colours, the console route shows the PC's own
// shades in it.
Screen in_direct_colour(Screen screen)
{
    constexpr int pc_light_cyan = 256 + 0x55FFFF;
    constexpr int pc_black = 256 + 0x000000;
    for (Cell& cell : screen.cells) {
        if (cell.foreground == light_cyan)
            cell.foreground = pc_light_cyan;
        if (cell.background == black)
            cell.background = pc_black;
    }
    return screen;
}

// What the terminal tells of itself: the environment it gives its shell,
// and the description of its TERM.
struct TerminalFacts {
    std::string colorterm;
    bool back_colour_erase;
    int colours;
};

std::optional<TerminalFacts> facts_of(TerminalWindow& window)
{
    const auto term = window.variable("TERM");
    const auto colorterm = window.variable("COLORTERM");
    if (!term || !colorterm)
        return std::nullopt;
    // tput exits with 0 for a flag that the description sets.
    const Finished bce = run({.argv = {"tput", "-T", *term, "bce"}}, 5s);
    const Finished colours = run({.argv = {"tput", "-T", *term, "colors"}}, 5s);
    return TerminalFacts{*colorterm, bce.exit_status == 0, std::atoi(colours.output.c_str())};
}

Screen expected_screen(const Case& c, const TerminalFacts& terminal)
{
    const Size size{c.columns, rows};
    Layout layout = c.start == Start::mid_row ? after_prompt(c.columns) : enter_at_each_pause(c.columns);
    // A known difference: where the terminal never answers and its
    // description has no bce, nothing tells the program which of its moves
    // down scroll, so the rows they bring in keep the terminal's own
    // background. With bce they go in the console's colours, which fills
    // such rows as it must.
    if (!c.answered && !terminal.back_colour_erase)
        layout.scrolled_in.clear();
    Screen screen = from_start(layout, size, start_row(c.start));
    // A description of fewer than 256 colours outweighs COLORTERM.
    if (c.terminal_colours && (terminal.colorterm == "truecolor" || terminal.colorterm == "24bit") &&
        terminal.colours >= 256)
        return in_direct_colour(std::move(screen));
    return screen;
}

// The shell commands that put the cursor where the run starts, run the
// program there and keep how it exited.
std::string run_script(const TerminalWindow& window, const Case& c)
{
    std::string placement = "\\033[" + std::to_string(start_row(c.start)) + ";1H";
    if (c.start == Start::mid_row)
        placement += "$ ";
    std::vector<std::string> command;
    if (!c.answered)
        command.push_back(QUERY_DROPPING_RELAY);
    // The program's own process writes its number, then becomes the program.
    command.insert(command.end(), {"sh", "-c", "echo $$ >\"$0\"; exec \"$@\"", window.file("pid")});
    const std::vector<std::string> newline_test = program_with(c.path.arguments);
    command.insert(command.end(), newline_test.begin(), newline_test.end());
    if (c.terminal_colours)
        command.insert(command.begin(), {"env", "-u", "NO_COLOR"});
    else
        command = without_colour_preferences(command);
    std::string line;
    for (const std::string& word : command)
        line += shell_quoted(word) + " ";
    return "printf '" + placement + "'\n" + line + "\necho $? >" + shell_quoted(window.file("status.part")) +
           " && mv " + shell_quoted(window.file("status.part")) + " " + shell_quoted(window.file("status"));
}

// Where a failing case leaves the two screenshots and their difference.
std::string artefacts_of(const std::string& name)
{
    return std::string(X11_ARTEFACTS) + "/" + name;
}

// Keeps the two screenshots and their difference, and tells where.
std::string keep_artefacts(const std::string& directory, const Image& expected, const Image& shown)
{
    std::filesystem::create_directories(directory);
    write_png(directory + "/expected.png", expected);
    write_png(directory + "/shown.png", shown);
    write_png(directory + "/difference.png", difference(expected, shown));
    return directory + "/{expected,shown,difference}.png";
}

// Paints `screen` in the window, which has not been opened, and reads it
// once it has settled. Every screen painted has a blank in the default
// colours in its bottom right corner.
void paint(TerminalWindow& window, const Screen& screen, const std::string& artefacts, Image& painted)
{
    write_file(window.file("painting"), painting(screen));
    ASSERT_TRUE(window.open("cat " + shell_quoted(window.file("painting"))));
    const auto image = window.settled();
    ASSERT_TRUE(image) << "the painted screen did not settle";
    painted = *image;
    // Black cells are told from blanks in the default colours only where
    // the default background is not black too.
    ASSERT_EQ(painted.pixels.back(), 0xFFFFFFu) << "the terminal did not take the white background; screenshot: "
                                                 << keep_artefacts(artefacts, painted, painted);
}

// The way of reading itself, on each terminal: a blank cell in black, and
// the cursor one cell further on, show in the pixels, and the same screen
// painted in two windows comes out the same.
class X11Harness : public testing::TestWithParam<TerminalKind> {};

TEST_P(X11Harness, SeesABlackBlankCellAndWhereTheCursorStands)
{
    const TerminalKind& kind = GetParam();
    const Size size{40, 5};
    Screen blank(size);
    Screen black_cell = blank;
    black_cell.at({10, 3}).background = black;
    Screen cursor_moved = blank;
    cursor_moved.cursor = {2, 1};

    const std::string artefacts = artefacts_of(kind.name + "_harness");
    std::filesystem::remove_all(artefacts);
    std::vector<Image> images;
    images.reserve(4);
    for (const Screen* screen : {&blank, &blank, &black_cell, &cursor_moved}) {
        TerminalWindow window(kind, size);
        paint(window, *screen, artefacts, images.emplace_back());
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(images[0], images[1]) << "the same screen painted twice differs; screenshots: "
                                    << keep_artefacts(artefacts, images[0], images[1]);
    EXPECT_NE(images[0], images[2]) << "a black blank cell does not show";
    EXPECT_NE(images[0], images[3]) << "the cursor does not show where it stands";
}

INSTANTIATE_TEST_SUITE_P(Terminals, X11Harness, testing::ValuesIn(x11_terminals()), cases::by_name);

void PrintTo(const Case& c, std::ostream* out)
{
    *out << case_name({}, c);
}

class X11Terminal : public testing::TestWithParam<std::tuple<TerminalKind, Case>> {};

TEST_P(X11Terminal, FinishedWindowShowsTheExpectedScreen)
{
    const auto& [kind, c] = GetParam();
    const Size size{c.columns, rows};
    const std::string artefacts = artefacts_of(case_name(kind, c));
    std::filesystem::remove_all(artefacts);

    Image painted;
    Screen expected;
    {
        TerminalWindow painter(kind, size);
        const auto terminal = facts_of(painter);
        ASSERT_TRUE(terminal) << painter.why_no_shell();
        expected = expected_screen(c, *terminal);
        paint(painter, expected, artefacts, painted);
        if (HasFatalFailure())
            return;
    }

    TerminalWindow window(kind, size);
    ASSERT_TRUE(window.open(run_script(window, c)));
    std::optional<pid_t> pid;
    ASSERT_TRUE(eventually([&] {
        const std::string number = read_file(window.file("pid"));
        if (!number.empty() && number.back() == '\n')
            pid = std::stoi(number);
        return pid.has_value();
    })) << "the program did not start";
    Pauses pauses{ProcessView(*pid)};
    for (int pause = 1; pause <= 2; ++pause) {
        ASSERT_TRUE(pauses.reach_next()) << "pause " << pause << " not reached";
        window.server().press("Return");
    }
    std::string status;
    ASSERT_TRUE(eventually([&] { return !(status = read_file(window.file("status"))).empty(); }))
        << "the run did not end";
    EXPECT_EQ(status, "0\n");

    const Image shown = window.until_shown(painted);
    if (shown != painted) {
        ADD_FAILURE() << count_differences(painted, shown) << " pixels differ from the expected screen"
                      << testing::PrintToString(expected) << "screenshots: "
                      << keep_artefacts(artefacts, painted, shown);
    }
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const console_paths::Path& path : console_paths::both) {
        for (const int columns : {80, 40}) {
            for (const Start start : {Start::top, Start::mid_row, Start::bottom})
                all.push_back({start, columns, path});
            all.push_back({Start::row_3, columns, path, false});
            all.push_back({Start::bottom, columns, path, false});
        }
        all.push_back({Start::bottom, 40, path, true, true});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Matrix, X11Terminal, testing::Combine(testing::ValuesIn(x11_terminals()), testing::ValuesIn(cases())),
                         [](const testing::TestParamInfo<X11Terminal::ParamType>& info) {
                             return case_name(std::get<0>(info.param), std::get<1>(info.param));
                         });

} // namespace
} // namespace newline_test::e2e
