// Signals while newline-test waits for the terminal to say where the cursor
// is: the one time it changes the line settings. A terminal that does not
// answer keeps it waiting long enough to be caught there.
#include "signals_pty.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace signals_e2e {
namespace {

bool editing_lines(const termios& settings)
{
    return (settings.c_lflag & ICANON) != 0;
}

struct SignalCase {
    const char* name;
    const char* key; // typed at the terminal, or
    int signal;      // sent by kill when no key is given; the ending signal either way
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class SignalWhileAsking : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalWhileAsking, PutsTheLineSettingsBackAndEndsByTheSignal)
{
    const SignalCase& c = GetParam();
    PtyTerminal terminal({program});
    terminal.answers_cursor_requests = false;
    ASSERT_TRUE(terminal.wait_until([&] { return terminal.cursor_requests() == 1; }));
    ASSERT_FALSE(editing_lines(terminal.settings())) << "not waiting for the answer";

    if (c.key)
        terminal.type(c.key);
    else
        kill(terminal.pid(), c.signal);

    const auto status = terminal.wait_for_exit();
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), c.signal);
    EXPECT_TRUE(same_line_settings(terminal.settings(), terminal.settings_at_start()))
        << describe(terminal.settings()) << "\nwas " << describe(terminal.settings_at_start());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileAsking,
                         testing::Values(SignalCase{"CtrlC", "\x03", SIGINT}, SignalCase{"Term", nullptr, SIGTERM},
                                         SignalCase{"HangUpSignal", nullptr, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl-Z needs a job-control shell: a stopped process must have one to hand
// the terminal back to.
TEST(StopWhileAsking, GivesTheLineSettingsBackAndTheRunGoesOn)
{
    PtyTerminal terminal({"/bin/sh", "-i"}, {"PS1=$ ", "ENV=", "NEWLINE_TEST=" + program});
    terminal.answers_cursor_requests = false;
    ASSERT_TRUE(terminal.wait_until([&] { return terminal.output().ends_with("$ "); }));
    const termios at_prompt = terminal.settings();
    terminal.type("\"$NEWLINE_TEST\"\n");
    std::optional<pid_t> run;
    ASSERT_TRUE(terminal.wait_until([&] {
        return terminal.cursor_requests() == 1 && (run = program_child_of(terminal.pid())).has_value() &&
               !editing_lines(terminal.settings());
    }));
    const ProcessView program_view(*run);

    terminal.type("\x1a");
    ASSERT_TRUE(terminal.wait_until([&] { return program_view.state() == 'T'; }));
    EXPECT_TRUE(same_line_settings(terminal.settings(), at_prompt))
        << describe(terminal.settings()) << "\nat the prompt " << describe(at_prompt);

    terminal.type("fg\n");
    ASSERT_TRUE(terminal.wait_until([&] { return program_view.state() != 'T'; }));
    // Answered late or in time, the run goes on to its pauses.
    terminal.answers_cursor_requests = true;
    Pauses pauses(program_view);
    ASSERT_TRUE(terminal.wait_until([&] { return pauses.at_new_pause(); }));
    terminal.type("\n");
    ASSERT_TRUE(terminal.wait_until([&] { return pauses.at_new_pause(); }));
    terminal.type("\n");
    ASSERT_TRUE(terminal.wait_until([&] { return program_view.state() == 0; }));
    terminal.type("echo status=$?\n");
    EXPECT_TRUE(terminal.wait_until([&] { return terminal.output().find("status=0\r\n") != std::string::npos; }));
    EXPECT_TRUE(same_line_settings(terminal.settings(), at_prompt))
        << describe(terminal.settings()) << "\nat the prompt " << describe(at_prompt);
}

} // namespace
} // namespace signals_e2e
