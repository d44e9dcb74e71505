// newline-test with standard streams that are closed, full, broken, not a
// terminal or a terminal that went away: the run goes to its end, and the
// exit status and standard error tell whether all standard output was
// written.
#include "case_names.h"
#include "proc.h"
#include "program.h"
#include "program_texts.h"
#include "tmux_pane.h"
#include "vterm_pty.h"

#include <csignal>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;

// NEWLINE_TEST names the program, SCRATCH a directory of the test's own.
std::vector<std::string> environment_for(const std::string& scratch)
{
    return {"NEWLINE_TEST=" + program, "SCRATCH=" + scratch};
}

// One row of a finished screen: what the console route wrote, in light cyan
// on black, then what standard output wrote, in the terminal's colours.
struct Row {
    std::string console;
    std::string standard_output;
};

struct Layout {
    std::vector<Row> rows;
    Position cursor;
};

const std::vector<Row> console_rows_before_first_pause = {
    {"Newline test", ""},
    {"", ""},
    {"            This should be 2 lines down and left justified", ""},
    {"", ""},
    {"", ""},
    {"                                                          Test #2", ""},
    {"                                                                 More text", ""},
};

Layout with_first_rows(std::vector<Row> rest, Position cursor)
{
    Layout layout{console_rows_before_first_pause, cursor};
    layout.rows.insert(layout.rows.end(), rest.begin(), rest.end());
    return layout;
}

// Enter at both pauses; standard output goes elsewhere.
const Layout typed_lines_console_only = with_first_rows(
    {
        {"", ""},
        {"CR/LF testing (forced newline)", ""},
        {"", ""},
        {"Should be 2 lines down and left justified", ""},
    },
    {1, 12});

// Nothing typed is echoed, so write 5 goes on from where write 4 ended and
// wraps at the right edge.
const std::vector<Row> console_rows_after_unechoed_pause = {
    {"                                                                          CR/LF", ""},
    {"testing (forced newline)", ""},
    {"", ""},
};

Layout unechoed(std::vector<Row> rest, Position cursor)
{
    rest.insert(rest.begin(), console_rows_after_unechoed_pause.begin(), console_rows_after_unechoed_pause.end());
    return with_first_rows(std::move(rest), cursor);
}

const Layout unechoed_both_routes = unechoed(
    {
        {"Should be 2 lines down and left justified", "Printf test"},
        {"", ""},
        {"", "This should be 2 lines down and left justified"},
        {"", ""},
        {"", ""},
        {"", "Test #2"},
        {"", "More text"},
        {"", "CR/LF testing (forced newline)"},
        {"", ""},
        {"", "Should be 2 lines down and left justified"},
    },
    {1, 21});

const Layout unechoed_console_only = unechoed({{"Should be 2 lines down and left justified", ""}}, {42, 11});

void expect_layout(const Screen& screen, const Layout& layout)
{
    for (int row = 1; row <= screen.size.rows; ++row) {
        const auto index = static_cast<std::size_t>(row - 1);
        const Row expected = index < layout.rows.size() ? layout.rows[index] : Row{};
        ASSERT_EQ(screen.row_text(row), expected.console + expected.standard_output) << "row " << row << screen;
        for (int column = 1; column <= static_cast<int>(screen.row_text(row).size()); ++column) {
            const auto at = static_cast<std::size_t>(column - 1);
            const Cell cell = screen.at({column, row});
            if (at < expected.console.size() && expected.console[at] != ' ') {
                EXPECT_TRUE(cell.foreground == light_cyan && cell.background == black)
                    << "row " << row << " column " << column;
            } else if (at >= expected.console.size()) {
                EXPECT_TRUE(cell.foreground == default_colour && cell.background == default_colour)
                    << "row " << row << " column " << column;
            }
        }
    }
    EXPECT_EQ(screen.cursor.column, layout.cursor.column);
    EXPECT_EQ(screen.cursor.row, layout.cursor.row);
}

// More than a refill's worth: a NUL, a 0x1A in the middle, no final newline.
std::string binary_input()
{
    std::string bytes = "A";
    bytes += '\0';
    for (int i = 0; bytes.size() < 1 << 20; ++i)
        bytes += static_cast<char>(i % 256);
    bytes[300] = '\x1a';
    return bytes;
}

struct StreamCase {
    const char* name;
    std::string command; // run by sh in the pane
    int typed_pauses;    // pauses that wait for a key at the terminal
    const char* key;
    int status;
    const char* failure; // the system's text for the failed standard-output write
    std::optional<std::string_view> output;
    const Layout* layout;
};

class OddStandardStream : public testing::TestWithParam<StreamCase> {};

TEST_P(OddStandardStream, RunEndsAndTellsTheTruth)
{
    const StreamCase& c = GetParam();
    TmuxPane pane({80, 25});
    write_file(pane.file("in"), binary_input());
    pane.start_process(c.command, environment_for(pane.directory()));
    Pauses pauses{ProcessView(pane.pid())};
    for (int pause = 1; pause <= c.typed_pauses; ++pause) {
        ASSERT_TRUE(pauses.reach_next()) << "pause " << pause;
        pane.send_keys({c.key});
    }
    const auto ending = pane.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, c.status);
    EXPECT_FALSE(ending->signal);

    const std::string expected_error = c.failure ? std::string("newline-test: standard output: ") + c.failure + "\n" : "";
    EXPECT_EQ(read_file(pane.file("err")), expected_error);
    if (c.output) {
        // A reader on a pipe may write its file after the program has ended.
        EXPECT_TRUE(eventually([&] { return read_file(pane.file("out")) == *c.output; }))
            << read_file(pane.file("out"));
    }
    expect_layout(pane.with_history(), *c.layout);
}

const std::string program_to_err = "exec \"$NEWLINE_TEST\" 2>\"$SCRATCH/err\" ";

INSTANTIATE_TEST_SUITE_P(
    Cases, OddStandardStream,
    testing::Values(
        StreamCase{"OutputClosed", program_to_err + ">&-", 2, "Enter", 1, "Bad file descriptor", {},
                   &typed_lines_console_only},
        StreamCase{"OutputFull", program_to_err + ">/dev/full", 2, "Enter", 1, "No space left on device", {},
                   &typed_lines_console_only},
        // The reader has ended before the program starts.
        StreamCase{"OutputBrokenPipe", "exec bash -c 'exec > >(:); wait $!; " + program_to_err + "'", 2, "Enter", 1,
                   "Broken pipe", {}, &typed_lines_console_only},
        // The pipe takes all the bytes; that the reader wants only some is
        // no failure. The reader outlives the hang-up that the program's
        // end brings to its process group.
        StreamCase{"OutputPipeReadInPart",
                   "exec bash -c 'exec > >(trap \"\" HUP; exec head -c 10 > \"$SCRATCH/out\"); " + program_to_err +
                       "'",
                   2, "Enter", 0,
                   nullptr, "Printf tes", &typed_lines_console_only},
        StreamCase{"OutputFile", program_to_err + ">\"$SCRATCH/out\"", 2, "Enter", 0, nullptr, standard_output_bytes,
                   &typed_lines_console_only},
        // The failure cannot be told, and must not reach the screen instead.
        StreamCase{"OutputFullErrorClosed", "exec \"$NEWLINE_TEST\" >/dev/full 2>&-", 2, "Enter", 1, nullptr, {},
                   &typed_lines_console_only},
        StreamCase{"InputClosed", program_to_err + "<&-", 0, nullptr, 0, nullptr, {}, &unechoed_both_routes},
        StreamCase{"InputDirectory", program_to_err + "</", 0, nullptr, 0, nullptr, {}, &unechoed_both_routes},
        StreamCase{"InputEmpty", program_to_err + "</dev/null", 0, nullptr, 0, nullptr, {}, &unechoed_both_routes},
        StreamCase{"InputBinaryFile", program_to_err + "<\"$SCRATCH/in\"", 0, nullptr, 0, nullptr, {},
                   &unechoed_both_routes},
        StreamCase{"InputEndedAtTheTerminal", program_to_err, 2, "C-d", 0, nullptr, {}, &unechoed_both_routes},
        // tmux takes a pane whose process holds its terminal nowhere for
        // ended, so descriptor 3 keeps it.
        StreamCase{"InputAndOutputClosed", program_to_err + "3<&0 <&- >&-", 0, nullptr, 1, "Bad file descriptor", {},
                   &unechoed_console_only}),
    cases::by_name);

// --- A terminal that hangs up --------------------------------------------------

struct HangUpCase {
    const char* name;
    std::string command; // run by sh on the terminal
    int signal;          // the run ends by this signal, or
    int status;          // with this status when `signal` is 0
    const char* failure;
    std::optional<std::string_view> output;
};

struct MessageCase {
    const char* name;
    std::string command; // run by sh in the pane; standard error stays the terminal
    std::vector<std::string> keys; // one at each pause
};

class FailureOnTheTerminal : public testing::TestWithParam<MessageCase> {};

// Standard error is the terminal the console writes to, whose last row the
// console route left unfinished: the message starts a row of its own.
TEST_P(FailureOnTheTerminal, MessageStartsALineOfItsOwn)
{
    const MessageCase& c = GetParam();
    TmuxPane pane({80, 25});
    pane.start_process(c.command, environment_for(pane.directory()));
    Pauses pauses{ProcessView(pane.pid())};
    for (const std::string& key : c.keys) {
        ASSERT_TRUE(pauses.reach_next());
        pane.send_keys({key});
    }
    const auto ending = pane.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 1);
    const Screen screen = pane.with_history();
    const auto message = screen.find_first("newline-test: standard output: ");
    ASSERT_TRUE(message) << screen;
    EXPECT_EQ(message->column, 1) << screen;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureOnTheTerminal,
    testing::Values(MessageCase{"OutputFull", "exec \"$NEWLINE_TEST\" </dev/null >/dev/full", {}},
                    MessageCase{"OutputBrokenPipe", "exec bash -c 'exec > >(:); wait $!; exec \"$NEWLINE_TEST\" </dev/null'",
                                {}},
                    MessageCase{"OutputFullInputEndedAtTheTerminal", "exec \"$NEWLINE_TEST\" >/dev/full",
                                {"Enter", "C-d"}}),
    cases::by_name);

class HungUpAtFirstPause : public testing::TestWithParam<HangUpCase> {};

TEST_P(HungUpAtFirstPause, EndsAsTold)
{
    const HangUpCase& c = GetParam();
    const TempDir scratch;
    // A VT terminal, which the program asks about its cursor.
    VtermPty terminal({.command = {"/bin/sh", "-c", c.command},
                       .environment = terminal_environment("vt100", environment_for(scratch.path()))});
    const ProcessView run(terminal.pid());
    ASSERT_TRUE(terminal.wait_until([&] { return run.reading_standard_input(); }));
    terminal.hang_up();

    const auto ending = terminal.wait_for_exit();
    ASSERT_TRUE(ending) << "still running after the hang-up";
    if (c.signal) {
        ASSERT_TRUE(ending->signal);
        EXPECT_EQ(*ending->signal, c.signal);
    } else {
        ASSERT_TRUE(ending->status);
        EXPECT_EQ(*ending->status, c.status);
    }
    const std::string expected_error = c.failure ? std::string("newline-test: standard output: ") + c.failure + "\n" : "";
    EXPECT_EQ(read_file(scratch.file("err")), expected_error);
    if (c.output) {
        EXPECT_EQ(read_file(scratch.file("out")), *c.output);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HungUpAtFirstPause,
    testing::Values(HangUpCase{"EndsTheRun", "exec \"$NEWLINE_TEST\" 2>\"$SCRATCH/err\"", SIGHUP, 0, nullptr, {}},
                    // As under nohup: the run goes on, the pauses meet end of input.
                    HangUpCase{"IgnoredOutputOnTheTerminal", "trap '' HUP; exec \"$NEWLINE_TEST\" 2>\"$SCRATCH/err\"",
                               0, 1, "Input/output error", {}},
                    HangUpCase{"IgnoredOutputToAFile",
                               "trap '' HUP; exec \"$NEWLINE_TEST\" >\"$SCRATCH/out\" 2>\"$SCRATCH/err\"", 0, 0,
                               nullptr, standard_output_bytes}),
    cases::by_name);

// Standard input from a pipe that has nothing in it yet: pause 1 waits on
// the pipe, and a key typed at the terminal meanwhile is echoed by the
// terminal itself, which the console's colours must not reach.
TEST(InputFromAnEmptyPipe, KeyTypedWhilePause1WaitsShowsInTheTerminalsColours)
{
    for (const char* arguments : {"", " composed"}) {
        SCOPED_TRACE(*arguments ? "one argument" : "no argument");
        TmuxPane pane({80, 25});
        const std::string fifo = pane.file("fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Opened for reading and writing, so that opening it does not wait
        // for a writer and the program's reads wait for the test's bytes.
        pane.start_process("exec 3<>\"$SCRATCH/fifo\"; TERM=screen exec \"$NEWLINE_TEST\"" + std::string(arguments) +
                               " <&3 3<&- 2>/dev/null",
                           environment_for(pane.directory()));
        Pauses pauses{ProcessView(pane.pid())};
        ASSERT_TRUE(pauses.reach_next());
        const Position at_pause = pane.capture().cursor;
        pane.type("x");
        ASSERT_TRUE(pane.wait_for([&](const Screen& s) { return s.cursor.column == at_pause.column + 1; }))
            << pane.last();
        const Cell echoed = pane.last().at(at_pause);
        EXPECT_EQ(echoed.glyph, U'x');
        EXPECT_EQ(echoed.foreground, default_colour);
        EXPECT_EQ(echoed.background, default_colour);

        write_file(fifo, "\n\n");
        const auto ending = pane.wait_for_end();
        ASSERT_TRUE(ending);
        EXPECT_EQ(ending->status, 0);
    }
}

} // namespace
} // namespace newline_test::e2e
