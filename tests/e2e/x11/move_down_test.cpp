// What each X11 terminal of the matrix does with the four candidate moves
// down (LF, VT, FF and IND), above the bottom row and on it: the table of
// docs/TERMINALS.md, "The move down". The screen each outcome leaves is
// painted in the terminal, and the window that ran the candidate is compared
// with it pixel for pixel.
#include "files.h"
#include "image.h"
#include "move_down.h"
#include "painter.h"
#include "terminal_window.h"
#include "terminals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace newline_test::e2e {
namespace {

using move_down::Candidate;
using move_down::Outcome;

struct Case {
    std::string name;
    TerminalKind kind;
    Candidate move;
    Outcome outcome;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// Where a failing case leaves the two screenshots and their difference.
std::string keep_artefacts(const std::string& name, const Image& expected, const Image& shown)
{
    const std::string directory = std::string(X11_ARTEFACTS) + "/" + name;
    std::filesystem::create_directories(directory);
    write_png(directory + "/expected.png", expected);
    write_png(directory + "/shown.png", shown);
    write_png(directory + "/difference.png", difference(expected, shown));
    return directory + "/{expected,shown,difference}.png";
}

class X11MoveDown : public testing::TestWithParam<Case> {};

TEST_P(X11MoveDown, LeavesTheScreenItsOutcomeLeaves)
{
    const Case& c = GetParam();
    const Screen expected = move_down::expected(c.outcome);
    Image painted;
    {
        TerminalWindow painter(c.kind, move_down::size);
        write_file(painter.file("painting"), painting(expected));
        ASSERT_TRUE(painter.open("cat " + shell_quoted(painter.file("painting"))));
        const auto image = painter.settled();
        ASSERT_TRUE(image) << "the painted screen did not settle";
        painted = *image;
    }
    TerminalWindow window(c.kind, move_down::size);
    ASSERT_TRUE(window.open(move_down::script(c.move)));
    const Image shown = window.until_shown(painted);
    if (shown != painted) {
        ADD_FAILURE() << count_differences(painted, shown) << " pixels differ from the screen of "
                      << move_down::outcome_name(c.outcome) << testing::PrintToString(expected)
                      << "screenshots: " << keep_artefacts("MoveDown" + c.name, painted, shown);
    }
}

// Each terminal's row of the table: LF, VT, FF and IND.
std::vector<Case> table()
{
    struct Row {
        const char* name;
        Outcome lf, vt, ff, ind;
    };
    constexpr Outcome scrolls = Outcome::scrolls;
    const Row rows[] = {
        {"St", scrolls, scrolls, scrolls, scrolls},
        {"Urxvt", scrolls, scrolls, scrolls, scrolls},
        {"Sakura", scrolls, scrolls, scrolls, scrolls},
        {"Kitty", scrolls, scrolls, scrolls, scrolls},
        {"Alacritty", scrolls, scrolls, scrolls, scrolls},
    };
    std::vector<Case> cases;
    for (const Row& row : rows) {
        const TerminalKind* kind = nullptr;
        for (const TerminalKind& each : x11_terminals()) {
            if (each.name == row.name)
                kind = &each;
        }
        if (kind == nullptr)
            throw std::logic_error(std::string("no X11 terminal named ") + row.name);
        const std::pair<Candidate, Outcome> moves[] = {
            {move_down::lf, row.lf}, {move_down::vt, row.vt}, {move_down::ff, row.ff}, {move_down::ind, row.ind}};
        for (const auto& [move, outcome] : moves)
            cases.push_back({std::string(row.name) + move.name, *kind, move, outcome});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Terminals, X11MoveDown, testing::ValuesIn(table()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace newline_test::e2e
