// What each terminal of the matrix that is not an X11 window does with the
// four candidate moves down (LF, VT, FF and IND), above the bottom row and
// on it: the table of docs/TERMINALS.md, "The move down". tmux, GNU screen
// and dvtm are read back from a tmux pane, libvterm from its own cells.
#include "case_names.h"
#include "emulator.h"
#include "gnu_screen.h"
#include "move_down.h"
#include "tmux_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;
using move_down::Candidate;
using move_down::Outcome;

enum class Terminal { tmux, gnu_screen, dvtm, libvterm };

struct Case {
    std::string name;
    Terminal terminal;
    Candidate move;
    Outcome outcome;
};

// dvtm runs each of its words as a shell command line of its own window:
// the script that the pane would run is handed to it as one word.
const std::vector<std::string> inside_dvtm = {"/bin/sh", "-c", "exec \"$1\" \"$4\"", "sh", DVTM_PROGRAM};

// The screen the candidate leaves on a terminal shown on a tmux pane, once
// it shows `expected` or the bound has passed.
Screen on_pane(Terminal terminal, const Candidate& move, const Screen& expected)
{
    GnuScreen screen(false);
    TmuxPane pane(move_down::size);
    std::vector<std::string> inside;
    if (terminal == Terminal::gnu_screen)
        inside = screen.command();
    else if (terminal == Terminal::dvtm)
        inside = inside_dvtm;
    pane.start({.command = {"sh", "-c", move_down::script(move)}, .inside = inside});
    EXPECT_TRUE(pane.wait_for_end()) << "the script did not end";
    // A screen other than the expected one is what the case reports: the
    // wait's result says nothing more.
    static_cast<void>(pane.wait_for([&](const Screen& shown) { return shown == expected; }));
    return pane.last();
}

Screen on_libvterm(const Candidate& move)
{
    vterm::Emulator emulator(move_down::size.columns, move_down::size.rows);
    emulator.receive(move_down::bytes(move));
    Screen screen(move_down::size);
    for (int row = 1; row <= screen.size.rows; ++row) {
        for (int column = 1; column <= screen.size.columns; ++column)
            screen.at({column, row}).glyph = vterm::glyph(emulator.cell({column, row}));
    }
    screen.cursor = {emulator.cursor().column, emulator.cursor().row};
    return screen;
}

class MoveDown : public testing::TestWithParam<Case> {};

TEST_P(MoveDown, LeavesTheScreenItsOutcomeLeaves)
{
    const Case& c = GetParam();
    const Screen expected = move_down::expected(c.outcome);
    const Screen shown = c.terminal == Terminal::libvterm ? on_libvterm(c.move) : on_pane(c.terminal, c.move, expected);
    EXPECT_EQ(shown, expected) << "expected: " << move_down::outcome_name(c.outcome);
}

// Each terminal's row of the table: LF, VT, FF and IND.
std::vector<Case> table()
{
    struct Row {
        const char* name;
        Terminal terminal;
        Outcome lf, vt, ff, ind;
    };
    constexpr Outcome scrolls = Outcome::scrolls;
    const Row rows[] = {
        {"Tmux", Terminal::tmux, scrolls, scrolls, scrolls, scrolls},
        {"GnuScreen", Terminal::gnu_screen, scrolls, scrolls, Outcome::ignored, scrolls},
        {"Dvtm", Terminal::dvtm, scrolls, scrolls, scrolls, Outcome::stays_on_bottom_row},
        {"Libvterm", Terminal::libvterm, scrolls, scrolls, scrolls, scrolls},
    };
    std::vector<Case> cases;
    for (const Row& row : rows) {
        const std::pair<Candidate, Outcome> moves[] = {
            {move_down::lf, row.lf}, {move_down::vt, row.vt}, {move_down::ff, row.ff}, {move_down::ind, row.ind}};
        for (const auto& [move, outcome] : moves)
            cases.push_back({std::string(row.name) + move.name, row.terminal, move, outcome});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Terminals, MoveDown, testing::ValuesIn(table()), cases::by_name);

} // namespace
} // namespace newline_test::e2e
