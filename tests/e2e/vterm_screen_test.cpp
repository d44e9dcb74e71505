// The finished screen on libvterm, cell by cell, from wherever the run
// starts, on both console output paths.
#include "case_names.h"
#include "console_paths.h"
#include "expected_screen.h"
#include "files.h"
#include "program.h"
#include "vterm_pty.h"
#include "vterm_runs.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <tuple>
#include <vector>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;

using console_paths::Path;

class OnColumns : public testing::TestWithParam<std::tuple<int, Path>> {
protected:
    int columns() const { return std::get<0>(GetParam()); }
    const std::vector<std::string>& arguments() const { return std::get<1>(GetParam()).arguments; }
};

std::string name_of(const testing::TestParamInfo<std::tuple<int, Path>>& info)
{
    return std::to_string(std::get<0>(info.param)) + "Columns" + std::get<1>(info.param).name;
}

using FromTheLeftEdge = OnColumns;

// From the left edge of the second row, under a line already on the screen.
TEST_P(FromTheLeftEdge, LeavesEveryTextInItsPlace)
{
    // 40 columns need more rows than 25: the long sentences wrap.
    const int rows = columns() == 40 ? 30 : 25;
    VtermPty run({.command = program_with(arguments()),
                  .size = {columns(), rows},
                  .screen_before = "$ newline-test\r\n"});
    ASSERT_NO_FATAL_FAILURE(answer_pauses(run));

    Screen expected = from_row(enter_at_each_pause(columns()), {columns(), rows}, 2);
    paint(expected, 1, 1, "$ newline-test", Ink::plain);
    EXPECT_TRUE(same_screen(expected, run.screen()));
}

INSTANTIATE_TEST_SUITE_P(Paths, FromTheLeftEdge,
                         testing::Combine(testing::Values(80, 40), testing::ValuesIn(console_paths::both)), name_of);

// A terminal left in line feed/new line mode (LNM), where every move down
// would also go back to the left edge: the program resets the mode.
TEST_P(FromTheLeftEdge, LeavesEveryTextInItsPlaceInNewLineMode)
{
    const int rows = columns() == 40 ? 30 : 25;
    VtermPty run({.command = program_with(arguments()),
                  .size = {columns(), rows},
                  .screen_before = "\x1b[20h$ newline-test\r\n"});
    answer_pauses(run);

    Screen expected = from_row(enter_at_each_pause(columns()), {columns(), rows}, 2);
    paint(expected, 1, 1, "$ newline-test", Ink::plain);
    EXPECT_TRUE(same_screen(expected, run.screen()));
}

using BottomRow = OnColumns;

// Every move down scrolls: the console route's new rows are light cyan
// spaces, and on 40 columns write 6 wraps from the last cell of the bottom row.
TEST_P(BottomRow, ScrollsEverythingUpInTheSameArrangement)
{
    std::vector<std::string> earlier;
    std::string screen_before;
    for (int row = 1; row < 25; ++row) {
        earlier.push_back("earlier line " + std::to_string(row));
        screen_before += earlier.back() + "\r\n";
    }
    VtermPty run({.command = program_with(arguments()), .size = {columns(), 25}, .screen_before = screen_before});
    ASSERT_NO_FATAL_FAILURE(answer_pauses(run));

    EXPECT_TRUE(same_screen(from_bottom(enter_at_each_pause(columns()), {columns(), 25}, earlier), run.screen()));
}

INSTANTIATE_TEST_SUITE_P(Paths, BottomRow, testing::Combine(testing::Values(80, 40), testing::ValuesIn(console_paths::both)),
                         name_of);

class MidRow : public testing::TestWithParam<Path> {};

// The first write goes on behind text already on the row, so "More text"
// meets the right edge after its first letter.
TEST_P(MidRow, StartsAtTheInheritedCursor)
{
    const std::string prompt = "> start here: ";
    VtermPty run({.command = program_with(GetParam().arguments), .screen_before = "\x1b[3;1H" + prompt});
    ASSERT_NO_FATAL_FAILURE(answer_pauses(run));

    const Layout layout{
        .texts =
            {
                {0, 1, prompt, Ink::plain},
                {0, 15, "Newline test"},
                {2, 27, "This should be 2 lines down and left justified"},
                {5, 73, "Test #2"},
                {6, 80, "M"},
                {7, 1, "ore text"},
                {9, 1, "CR/LF testing (forced newline)"},
                {11, 1, "Should be 2 lines down and left justified"},
                {11, 42, "Printf test", Ink::plain},
                {13, 1, "This should be 2 lines down and left justified", Ink::plain},
                {16, 1, "Test #2", Ink::plain},
                {17, 1, "More text", Ink::plain},
                {19, 1, "CR/LF testing (forced newline)", Ink::plain},
                {21, 1, "Should be 2 lines down and left justified", Ink::plain},
            },
        .end = {1, 22},
    };
    EXPECT_TRUE(same_screen(from_row(layout, {80, 25}, 3), run.screen()));
}

INSTANTIATE_TEST_SUITE_P(Paths, MidRow, testing::ValuesIn(console_paths::both),
                         cases::by_name);

// --- Terminal descriptions that cannot be read -------------------------------

// The system's description of xterm, with its first string capabilities'
// offsets made invalid: ncurses finds the data corrupt.
std::string corrupt_xterm()
{
    std::string bytes;
    for (const char* system : {"/lib/terminfo/x/xterm", "/usr/share/terminfo/x/xterm"}) {
        bytes = read_file(system);
        if (!bytes.empty())
            break;
    }
    const auto number = [&](std::size_t at) {
        return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    };
    // The header: magic, then the sizes of the names, booleans, numbers
    // (two bytes each in the legacy format) and strings.
    std::size_t strings = 12 + number(2) + number(4);
    strings += strings % 2 + number(6) * (number(0) == 01036 ? 4 : 2);
    for (std::size_t i = 0; i < 5; ++i)
        bytes.replace(strings + 2 * i, 2, "\xfb\xff");
    return bytes;
}

struct DescriptionCase {
    const char* name;
    // Makes the description of xterm in the directory given.
    void (*make)(const std::string& x_directory);
};

class UnreadableDescription : public testing::TestWithParam<DescriptionCase> {};

// TERMINFO names a database whose xterm description is a FIFO that no one
// writes, a link to one or to the terminal, or corrupt data: the run neither waits for it nor
// shows the library's complaint, and its screen is as without a description.
TEST_P(UnreadableDescription, GivesTheScreenOfNoDescription)
{
    const TempDir database;
    const std::string x = database.file("x");
    ASSERT_EQ(mkdir(x.c_str(), 0700), 0);
    GetParam().make(x);
    VtermPty run({.command = program_with(),
                  .environment = terminal_environment("xterm", {"TERMINFO=" + database.path()}),
                  .input_file = "/dev/null"});
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << "the run did not end\n" << testing::PrintToString(run.screen());
    EXPECT_EQ(ending->status, 0);
    EXPECT_TRUE(same_screen(from_row(without_echo(), {80, 25}, 1), run.screen()));
}

INSTANTIATE_TEST_SUITE_P(
    Databases, UnreadableDescription,
    testing::Values(DescriptionCase{"Fifo", [](const std::string& x) { mkfifo((x + "/xterm").c_str(), 0600); }},
                    DescriptionCase{"LinkToAFifo",
                                    [](const std::string& x) {
                                        mkfifo((x + "/fifo").c_str(), 0600);
                                        ASSERT_EQ(symlink("fifo", (x + "/xterm").c_str()), 0);
                                    }},
                    DescriptionCase{"LinkToTheTerminal",
                                    [](const std::string& x) {
                                        ASSERT_EQ(symlink("/dev/tty", (x + "/xterm").c_str()), 0);
                                    }},
                    DescriptionCase{"CorruptData",
                                    [](const std::string& x) { write_file(x + "/xterm", corrupt_xterm()); }}),
    cases::by_name);

} // namespace
} // namespace newline_test::e2e
