// Signals while the terminal has stopped output (Ctrl-S) in the middle of a
// console write: the handler must not wait for the terminal to go on.
#include "program.h"
#include "vterm_pty.h"

#include <csignal>
#include <gtest/gtest.h>

namespace newline_test::e2e {
namespace {

// Ctrl-S comes just before the answer to the first question, so that the
// console write that follows the answer stops with the colours set.
std::vector<Reply> stop_output_then_answer(const std::string& answer, int earlier)
{
    return {{0ms, earlier == 0 ? "\x13" + answer : answer}};
}

TEST(StoppedOutput, TermEndsTheRunWithoutWaitingForCtrlQ)
{
    VtermPty terminal({.command = program_with(), .answerer = stop_output_then_answer});
    ASSERT_TRUE(terminal.wait_until([&] { return terminal.questions() == 1; }));
    ASSERT_TRUE(terminal.wait_for_replies());
    // The program has taken the answer and is stuck writing.
    const ProcessView program(terminal.pid());
    ASSERT_TRUE(terminal.wait_until([&] { return (terminal.settings().c_lflag & ICANON) != 0; }));
    ASSERT_TRUE(terminal.wait_until([&] { return program.blocked_writing(); }))
        << "the program did not write once the terminal had stopped output";

    kill(terminal.pid(), SIGTERM);
    const auto ending = terminal.wait_until([&] { return program.ended_with().has_value() || terminal.ended(); });
    // Let output go again, so that a handler stuck on it ends before the terminal goes.
    terminal.type("\x11");
    ASSERT_TRUE(ending) << "the handler waited for the terminal to take output";
    const auto ended = terminal.wait_for_exit();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(ended->signal);
    EXPECT_EQ(*ended->signal, SIGTERM);
    EXPECT_EQ(terminal.settings().c_lflag, terminal.settings_at_start().c_lflag);
}

} // namespace
} // namespace newline_test::e2e
