// newline-test under tmux: signals at its pauses, being stopped and
// continued from a shell, a resized terminal and very small ones.
#include "case_names.h"
#include "console_paths.h"
#include "proc.h"
#include "program.h"
#include "tmux_pane.h"
#include "vterm_pty.h"

#include <chrono>
#include <cstring>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;

// The pane runs `command` with NEWLINE_TEST naming the program and SCRATCH
// the pane's own directory.
void start(TmuxPane& pane, const std::string& command)
{
    pane.start_process(command, {"NEWLINE_TEST=" + program, "SCRATCH=" + pane.directory()});
}

const std::string run_program = "exec \"$NEWLINE_TEST\"";
// dash edits no lines, so the line settings seen at its prompt are the ones
// the last program left behind.
const std::string interactive_shell = "exec env -u ENV PS1='$ ' /bin/sh -i";

const std::string write_5 = "CR/LF testing (forced newline)";
const std::string write_6 = "Should be 2 lines down and left justified";

// `text` as a terminal `columns` wide shows it from the left edge, each row
// as Screen::row_text gives it.
std::vector<std::string> rows_of(const std::string& text, int columns)
{
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size(); at += static_cast<std::size_t>(columns)) {
        std::string row = text.substr(at, static_cast<std::size_t>(columns));
        rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
    return rows;
}

bool in_console_colours(const Cell& c)
{
    return c.foreground == light_cyan && c.background == black;
}

bool in_terminal_colours(const Cell& c)
{
    return c.foreground == default_colour && c.background == default_colour;
}

// From write 5, which begins at the left edge: the console route's last two
// writes and the first standard-output text, as a terminal `columns` wide
// shows them.
void expect_end_of_console_phase(const Screen& screen, int columns)
{
    const auto write_5_rows = rows_of(write_5, columns);
    const auto first = screen.find_row(write_5_rows.front());
    ASSERT_TRUE(first) << screen;
    // CR LF CR LF leaves one empty row, two when the text filled its last
    // row and the console route wrapped at once.
    const int empty_rows = write_5.size() % static_cast<std::size_t>(columns) == 0 ? 2 : 1;
    std::vector<std::string> expected = write_5_rows;
    expected.insert(expected.end(), static_cast<std::size_t>(empty_rows), "");
    const int sentence_row = *first + static_cast<int>(expected.size());
    for (const auto& row : rows_of(write_6 + "Printf test", columns))
        expected.push_back(row);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(screen.row_text(*first + static_cast<int>(i)), expected[i]) << "row " << *first + static_cast<int>(i)
                                                                               << screen;
    EXPECT_TRUE(in_console_colours(screen.at({1, *first})));
    // The console sentence's last character, and standard output right behind
    // it, counted from 0 at the sentence's start.
    const int last = static_cast<int>(write_6.size()) - 1;
    const auto at_offset = [&](int offset) {
        return screen.at({offset % columns + 1, sentence_row + offset / columns});
    };
    EXPECT_TRUE(in_console_colours(at_offset(last)));
    EXPECT_TRUE(in_terminal_colours(at_offset(last + 1)));
}

// --- Signals that end the run --------------------------------------------

struct EndingCase {
    const char* name;
    int pause;       // the pause at which the signal comes
    const char* key; // typed at the terminal, or
    int signal;      // sent by kill when no key is given; the ending signal either way
};

class EndingSignal : public testing::TestWithParam<EndingCase> {};

TEST_P(EndingSignal, EndsTheRunByThatSignal)
{
    const EndingCase& c = GetParam();
    TmuxPane pane({80, 25});
    start(pane, run_program);
    Pauses pauses{ProcessView(pane.pid())};
    ASSERT_TRUE(pauses.reach_next());
    if (c.pause == 2) {
        pane.send_keys({"Enter"});
        ASSERT_TRUE(pauses.reach_next());
    }
    if (c.key)
        pane.send_keys({c.key});
    else
        kill(pane.pid(), c.signal);

    const auto ending = pane.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->signal, c.signal);
    EXPECT_FALSE(ending->status);
}

INSTANTIATE_TEST_SUITE_P(AtAPause, EndingSignal,
                         testing::Values(EndingCase{"CtrlCAtFirstPause", 1, "C-c", SIGINT},
                                         EndingCase{"CtrlCAtSecondPause", 2, "C-c", SIGINT},
                                         EndingCase{"TermAtFirstPause", 1, nullptr, SIGTERM},
                                         EndingCase{"HangUpSignalAtSecondPause", 2, nullptr, SIGHUP}),
                         cases::by_name);

// A fault at pause 1 while the program reads the keys itself, line editing
// and echo off (the answer to its question is still owed): the process dies
// by the signal, with the user's line settings back.
class FaultWhileReadingKeys : public testing::TestWithParam<int> {};

TEST_P(FaultWhileReadingKeys, PutsTheLineSettingsBack)
{
    VtermPty run({.command = program_with(), .answerer = never});
    ASSERT_TRUE(run.wait_for_pause()) << testing::PrintToString(run.screen());
    ASSERT_EQ(run.settings().c_lflag & ICANON, 0u) << "the program does not read the keys itself";
    kill(run.pid(), GetParam());
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->signal, GetParam());
    const termios now = run.settings();
    const termios before = run.settings_at_start();
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultWhileReadingKeys, testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// An interactive shell in a pane has kept its line settings in
// $SCRATCH/before and run the program, which waits at its first pause.
class FromAShell : public testing::Test {
protected:
    void SetUp() override
    {
        start(pane, interactive_shell);
        const pid_t shell = pane.pid();
        ASSERT_TRUE(eventually([&] { return pane.with_history().row_text(1) == "$"; }));
        pane.type("stty -g > \"$SCRATCH/before\"; \"$NEWLINE_TEST\"");
        pane.send_keys({"Enter"});
        std::optional<pid_t> run;
        ASSERT_TRUE(eventually([&] { return (run = child_named(shell, "newline-test")).has_value(); }));
        program = ProcessView(*run);
        pauses = Pauses(program);
        ASSERT_TRUE(pauses.reach_next());
    }

    TmuxPane pane{{80, 25}};
    ProcessView program{0};
    Pauses pauses{program};
};

using InterruptedFromAShell = FromAShell;
using StoppedFromAShell = FromAShell;

// What the shell sees of a run ended by Ctrl-C: an interrupted program, its
// own line settings back, and its own colours for what it writes next.
TEST_F(InterruptedFromAShell, LeavesTheTerminalAsItWas)
{
    pane.send_keys({"C-c"});
    ASSERT_TRUE(eventually([&] { return program.state() == 0; }));
    pane.type("echo status=$? > \"$SCRATCH/status\"; stty -g > \"$SCRATCH/after\"; echo AFTER");
    pane.send_keys({"Enter"});
    ASSERT_TRUE(eventually([&] { return pane.with_history().find_row("AFTER").has_value(); }));

    EXPECT_EQ(read_file(pane.file("status")), "status=130\n");
    EXPECT_EQ(read_file(pane.file("after")), read_file(pane.file("before")));
    const Screen screen = pane.with_history();
    const int after = *screen.find_row("AFTER");
    for (int column = 1; column <= 5; ++column)
        EXPECT_TRUE(in_terminal_colours(screen.at({column, after}))) << screen;
}

// --- Stopped and continued -------------------------------------------------

TEST_F(StoppedFromAShell, GivesTheTerminalBackAndGoesOnAfterForeground)
{
    pane.send_keys({"C-z"});
    ASSERT_TRUE(eventually([&] { return program.state() == 'T'; }));
    pane.type("jobs > \"$SCRATCH/jobs\"; stty -g > \"$SCRATCH/stopped\"");
    pane.send_keys({"Enter"});
    ASSERT_TRUE(eventually([&] { return read_file(pane.file("stopped")).ends_with('\n'); }));
    EXPECT_NE(read_file(pane.file("jobs")).find("Stopped"), std::string::npos);
    EXPECT_EQ(read_file(pane.file("stopped")), read_file(pane.file("before")));

    pane.type("fg");
    pane.send_keys({"Enter"});
    ASSERT_TRUE(pauses.reach_next()) << "the pause does not read after fg";
    pane.send_keys({"Enter"});
    ASSERT_TRUE(pauses.reach_next());
    pane.send_keys({"Enter"});
    ASSERT_TRUE(eventually([&] { return program.state() == 0; }));
    pane.type("echo status=$? > \"$SCRATCH/status\"; stty -g > \"$SCRATCH/after\"");
    pane.send_keys({"Enter"});
    ASSERT_TRUE(eventually([&] { return read_file(pane.file("after")).ends_with('\n'); }));
    EXPECT_EQ(read_file(pane.file("status")), "status=0\n");
    EXPECT_EQ(read_file(pane.file("after")), read_file(pane.file("before")));

    // The shell's job messages came in its own colours, and the console
    // route went on below them, from where the cursor really was.
    const Screen screen = pane.with_history();
    const auto stopped = screen.find_first("Stopped");
    ASSERT_TRUE(stopped) << screen;
    for (int column = 1; column <= static_cast<int>(screen.row_text(stopped->row).size()); ++column)
        EXPECT_TRUE(in_terminal_colours(screen.at({column, stopped->row}))) << screen;
    const auto write_5_row = screen.find_row(write_5);
    ASSERT_TRUE(write_5_row) << screen;
    EXPECT_GT(*write_5_row, stopped->row + 1) << screen;
    EXPECT_EQ(screen.row_text(*write_5_row - 1), "") << "the echo of Enter" << screen;
    expect_end_of_console_phase(screen, 80);
}

// --- Jobs in the background -------------------------------------------------

// An interactive bash, which edits its command lines with line settings of
// its own (readline) and tells its jobs' ends.
const std::string interactive_bash = "exec env -u ENV PS1='$ ' bash --norc --noprofile -i";

class InABash : public testing::Test {
protected:
    void SetUp() override
    {
        start(pane, interactive_bash);
        ASSERT_TRUE(eventually([&] { return pane.with_history().row_text(1) == "$"; }));
    }

    // Types `line` and Enter, and finds the program it started, once it
    // has `state` ('T' stopped; 'S' waiting at a pause).
    void run_until(const std::string& line, char state)
    {
        pane.type(line);
        pane.send_keys({"Enter"});
        std::optional<pid_t> run;
        ASSERT_TRUE(eventually([&] { return (run = child_named(pane.pid(), "newline-test")).has_value(); }));
        program = ProcessView(*run);
        pauses = Pauses(program);
        if (state == 'S')
            ASSERT_TRUE(pauses.reach_next());
        else
            ASSERT_TRUE(eventually([&] { return program.state() == state; })) << pane.with_history();
    }

    // Asks the shell for its jobs until it tells `word` of one: bash tells
    // a job's change once it has noticed it, which may take more than one
    // prompt.
    bool jobs_tell(const std::string& word)
    {
        return eventually([&] {
            pane.type("jobs");
            pane.send_keys({"Enter"});
            return pane.wait_for([&](const Screen& s) { return s.find_first(word).has_value(); },
                                 std::chrono::milliseconds(500));
        });
    }

    TmuxPane pane{{80, 25}};
    ProcessView program{0};
    Pauses pauses{program};
};

struct KilledJobCase {
    const char* name;
    const char* line;      // typed at the shell
    const char* stop_key;  // typed at the first pause, when the run is in the foreground
};

class KilledJob : public InABash, public testing::WithParamInterface<KilledJobCase> {};

// A job stopped in the background and then killed (bash's kill sends
// SIGTERM and SIGCONT): its handler sets no line settings from the
// background, where that would stop it again, and it ends by the signal.
TEST_P(KilledJob, EndsByTheSignal)
{
    const KilledJobCase& c = GetParam();
    run_until(c.line, c.stop_key ? 'S' : 'T');
    if (c.stop_key) {
        pane.send_keys({c.stop_key});
        ASSERT_TRUE(eventually([&] { return program.state() == 'T'; }));
    }
    // As a user would, killed once the shell has told that the job stopped:
    // before, the shell takes it for running and sends no SIGCONT.
    ASSERT_TRUE(jobs_tell("Stopped")) << pane.last();
    pane.type("kill %1");
    pane.send_keys({"Enter"});
    // Ended by the signal. Until the shell has collected the job, which bash
    // may put off for seconds, its wait status tells; once collected, the
    // shell does.
    std::optional<int> status;
    ASSERT_TRUE(eventually([&] { return (status = program.ended_with()) || program.state() == 0; }))
        << "still " << program.state() << pane.with_history();
    if (status) {
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
        return;
    }
    EXPECT_TRUE(jobs_tell("Terminated")) << pane.last();
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, KilledJob,
    testing::Values(KilledJobCase{"StartedInTheBackground", "\"$NEWLINE_TEST\" &", nullptr},
                    // Settings of its own in force at the pause: a line end
                    // for Enter's CR.
                    KilledJobCase{"StoppedAtAPauseWithBareCr", "stty -icrnl; \"$NEWLINE_TEST\"", "C-z"}),
    cases::by_name);

using StartedInTheBackground = InABash;

// Started in the background, the run waits for the foreground before it
// reads the user's line settings: until `fg`, the terminal has the shell's
// own, with line editing and echo off.
TEST_F(StartedInTheBackground, TakesTheUsersSettingsInTheForeground)
{
    run_until("\"$NEWLINE_TEST\" &", 'T');
    pane.type("fg");
    pane.send_keys({"Enter"});
    ASSERT_TRUE(pauses.reach_next()) << pane.with_history();
    // One key does not end the pause; Enter does, and pause 2 takes the
    // rest of that line.
    pane.send_keys({"a"});
    ASSERT_TRUE(pane.wait_for([](const Screen& s) { return s.cursor.column == 76; })) << pane.last();
    EXPECT_EQ(program.state(), 'S') << pane.last();
    pane.send_keys({"Enter"});
    ASSERT_TRUE(eventually([&] { return program.state() == 0; })) << pane.with_history();
    expect_end_of_console_phase(pane.with_history(), 80);
}

// --- A resized terminal ------------------------------------------------------

std::string size_name(const testing::TestParamInfo<Size>& info)
{
    return testing::PrintToString(info.param);
}

class ResizedAtFirstPause : public testing::TestWithParam<Size> {};

// The window shrinks around the cursor (row 8, column 75) while the program
// waits; the next console write has to use the new size and the cursor the
// terminal now has.
TEST_P(ResizedAtFirstPause, NextConsoleWriteUsesTheNewSize)
{
    const Size size = GetParam();
    TmuxPane pane({80, 25});
    start(pane, run_program);
    Pauses pauses{ProcessView(pane.pid())};
    ASSERT_TRUE(pauses.reach_next());
    pane.resize(size);
    pane.send_keys({"Enter"});
    ASSERT_TRUE(pauses.reach_next());
    pane.send_keys({"Enter"});
    const auto ending = pane.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 0);

    expect_end_of_console_phase(pane.with_history(), size.columns);
}

INSTANTIATE_TEST_SUITE_P(Shrunk, ResizedAtFirstPause,
                         testing::Values(Size{40, 20}, Size{20, 25}, Size{80, 5}, Size{30, 4}), size_name);

// --- Very small terminals ----------------------------------------------------

class SmallTerminal : public testing::TestWithParam<Size> {};

Screen finished_run(Size size, const std::vector<std::string>& arguments)
{
    std::string command = run_program;
    for (const std::string& argument : arguments)
        command += " " + argument;
    TmuxPane pane(size);
    start(pane, command);
    Pauses pauses{ProcessView(pane.pid())};
    for (int pause = 1; pause <= 2; ++pause) {
        if (!pauses.reach_next())
            ADD_FAILURE() << "no pause " << pause;
        pane.send_keys({"Enter"});
    }
    const auto ending = pane.wait_for_end();
    EXPECT_TRUE(ending && ending->status == 0);
    return pane.with_history();
}

TEST_P(SmallTerminal, BothPathsEndOnTheSameSaneScreen)
{
    const Size size = GetParam();
    std::vector<Screen> finished;
    console_paths::on_both(
        [&](const std::vector<std::string>& arguments) { finished.push_back(finished_run(size, arguments)); });
    const Screen& one_by_one = finished.at(0);
    EXPECT_EQ(one_by_one, finished.at(1)) << "character at a time, then composed";
    // The last standard-output text, wrapped by the terminal, ends with CR LF.
    const auto tail = rows_of(write_6, size.columns);
    EXPECT_EQ(one_by_one.cursor.column, 1);
    EXPECT_EQ(one_by_one.row_text(one_by_one.cursor.row), "");
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const int row = one_by_one.cursor.row - static_cast<int>(tail.size() - i);
        EXPECT_EQ(one_by_one.row_text(row), tail[i]) << one_by_one;
    }
    expect_end_of_console_phase(one_by_one, size.columns);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallTerminal,
                         testing::Values(Size{1, 10}, Size{2, 10}, Size{20, 25}, Size{3, 1}, Size{80, 1}),
                         size_name);

} // namespace
} // namespace newline_test::e2e
