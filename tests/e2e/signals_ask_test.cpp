// Signals while newline-test waits for the terminal to say where the cursor
// is: the one time it changes the line settings. A terminal that does not
// answer keeps it waiting long enough to be caught there.
#include "case_names.h"
#include "proc.h"
#include "program.h"
#include "vterm_pty.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;

bool editing_lines(const termios& settings)
{
    return (settings.c_lflag & ICANON) != 0;
}

// Line settings compared as `stty -g` would show them.
bool same_line_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string describe(const termios& settings)
{
    char text[64];
    std::snprintf(text, sizeof text, "%x:%x:%x:%x", settings.c_iflag, settings.c_oflag, settings.c_cflag,
                  settings.c_lflag);
    std::string described = text;
    for (const cc_t c : settings.c_cc) {
        std::snprintf(text, sizeof text, ":%x", c);
        described += text;
    }
    return described;
}

// A terminal that holds its answers back until released, as one that does
// not know the question; once released it answers at once.
class HeldAnswers {
public:
    Answerer answerer()
    {
        return [this](const std::string& answer, int) {
            if (released_)
                return answer_at_once(answer, 0);
            held_ += answer;
            return std::vector<Reply>{};
        };
    }
    // Sends the answers held so far, late.
    void release(VtermPty& terminal)
    {
        released_ = true;
        terminal.type(std::exchange(held_, {}));
    }

private:
    bool released_ = false;
    std::string held_;
};

struct SignalCase {
    const char* name;
    const char* key; // typed at the terminal, or
    int signal;      // sent by kill when no key is given; the ending signal either way
};

class SignalWhileAsking : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalWhileAsking, PutsTheLineSettingsBackAndEndsByTheSignal)
{
    const SignalCase& c = GetParam();
    // A VT terminal, which the program asks about its cursor.
    VtermPty terminal({.command = program_with(), .environment = terminal_environment("vt100"), .answerer = never});
    ASSERT_TRUE(terminal.wait_until([&] { return terminal.questions() == 1; }));
    ASSERT_FALSE(editing_lines(terminal.settings())) << "not waiting for the answer";

    if (c.key)
        terminal.type(c.key);
    else
        kill(terminal.pid(), c.signal);

    const auto ending = terminal.wait_for_exit();
    ASSERT_TRUE(ending);
    ASSERT_TRUE(ending->signal);
    EXPECT_EQ(*ending->signal, c.signal);
    EXPECT_TRUE(same_line_settings(terminal.settings(), terminal.settings_at_start()))
        << describe(terminal.settings()) << "\nwas " << describe(terminal.settings_at_start());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileAsking,
                         testing::Values(SignalCase{"CtrlC", "\x03", SIGINT}, SignalCase{"Term", nullptr, SIGTERM},
                                         SignalCase{"HangUpSignal", nullptr, SIGHUP}),
                         cases::by_name);

// Ctrl-Z needs a job-control shell: a stopped process must have one to hand
// the terminal back to.
TEST(StopWhileAsking, GivesTheLineSettingsBackAndTheRunGoesOn)
{
    HeldAnswers answers;
    VtermPty terminal({.command = {"/bin/sh", "-i"},
                       .environment = terminal_environment("vt100", {"PS1=$ ", "ENV=", "NEWLINE_TEST=" + program}),
                       .answerer = answers.answerer()});
    ASSERT_TRUE(terminal.wait_until([&] { return terminal.output().ends_with("$ "); }));
    const termios at_prompt = terminal.settings();
    terminal.type("\"$NEWLINE_TEST\"\n");
    std::optional<pid_t> run;
    ASSERT_TRUE(terminal.wait_until([&] {
        return terminal.questions() == 1 && (run = child_named(terminal.pid(), "newline-test")).has_value() &&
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
    answers.release(terminal);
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
} // namespace newline_test::e2e
