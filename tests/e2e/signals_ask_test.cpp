// Signals while newline-test waits for the terminal to say where the cursor
// is: the one time it changes the line settings. A terminal that does not
// answer keeps it waiting long enough to be caught there.
#include "case_names.h"
#include "files.h"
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
                                         SignalCase{"HangUpSignal", nullptr, SIGHUP},
                                         SignalCase{"SegmentationFault", nullptr, SIGSEGV},
                                         SignalCase{"BusError", nullptr, SIGBUS},
                                         SignalCase{"ArithmeticFault", nullptr, SIGFPE},
                                         SignalCase{"IllegalInstruction", nullptr, SIGILL},
                                         SignalCase{"Abort", nullptr, SIGABRT}),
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

// --- Signals while a slow answer is on its way -------------------------------

// The terminal answers half a second after the question.
constexpr auto slow = 500ms;

// Ctrl-C right after the question: the run ends by it once the answer is
// in, so that whatever reads the terminal next, the shell, does not get it.
TEST(SlowAnswer, InterruptedRunLeavesNothingForTheShell)
{
    const TempDir dir;
    const std::string left = dir.file("left");
    const std::string then = "stty -icanon -echo min 0 time 10 </dev/tty; cat </dev/tty >" + shell_quoted(left);
    VtermPty* terminal = nullptr;
    VtermPty run({.command = {"/bin/sh", "-c", "\"$0\"; status=$?; " + then + "\nexit $status", program},
                  .answerer = [&](const std::string& answer, int earlier) {
                      if (earlier == 0) {
                          if (const auto program_pid = child_named(terminal->pid(), "newline-test"))
                              kill(*program_pid, SIGINT);
                      }
                      return std::vector<Reply>{{slow, answer}};
                  }});
    terminal = &run;
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << testing::PrintToString(run.screen());
    EXPECT_EQ(ending->status, 128 + SIGINT);
    EXPECT_EQ(read_file(left), "");
}

struct StopCase {
    const char* name;
    std::vector<std::string> shell;
    std::string term;
    // Ctrl-Z typed as the question goes out, before the terminal has read
    // it, rather than once it has.
    bool as_the_question_goes_out;
    // The device attributes' answer this long after the cursor's, as a
    // remote link may send them apart.
    std::chrono::milliseconds attributes_later{0};
};

class StopWhileASlowAnswerComes : public testing::TestWithParam<StopCase> {};

// Ctrl-Z while the answer is on its way: the run stops once the answers are
// in, so that the shell's next command line (fg) is read as typed.
TEST_P(StopWhileASlowAnswerComes, LeavesTheShellItsCommandLine)
{
    const StopCase& c = GetParam();
    VtermPty* terminal = nullptr;
    bool stopped = false;
    VtermPty run({.command = c.shell,
                  .environment = terminal_environment(c.term, {"PS1=$ ", "ENV=", "NEWLINE_TEST=" + program}),
                  .answerer = [&](const std::string& answer, int earlier) {
                      if (earlier == 0 && !c.as_the_question_goes_out)
                          terminal->type("\x1a");
                      const std::size_t attributes = answer.rfind("\x1b[?");
                      if (c.attributes_later == 0ms || attributes == std::string::npos || !answer.ends_with('c'))
                          return std::vector<Reply>{{slow, answer}};
                      return std::vector<Reply>{{slow, answer.substr(0, attributes)},
                                                {slow + c.attributes_later, answer.substr(attributes)}};
                  },
                  .on_output = [&](std::string_view bytes) {
                      if (c.as_the_question_goes_out && !stopped && bytes.find("6n") != std::string_view::npos) {
                          stopped = true;
                          terminal->type("\x1a");
                      }
                  }});
    terminal = &run;
    ASSERT_TRUE(run.wait_until([&] { return run.output().ends_with("$ "); }));
    run.type("\"$NEWLINE_TEST\"\n");
    std::optional<pid_t> program_pid;
    ASSERT_TRUE(run.wait_until([&] {
        return run.questions() == 1 && (program_pid = child_named(run.pid(), "newline-test")).has_value();
    }));
    const ProcessView program_view(*program_pid);
    ASSERT_TRUE(run.wait_until([&] { return program_view.state() == 'T'; })) << testing::PrintToString(run.screen());
    ASSERT_TRUE(run.wait_for_replies());

    run.type("fg\n");
    Pauses pauses(program_view);
    ASSERT_TRUE(run.wait_until([&] { return pauses.at_new_pause(); })) << "fg did not reach the shell whole\n"
                                                                         << testing::PrintToString(run.screen());
    run.type("\n");
    ASSERT_TRUE(run.wait_until([&] { return pauses.at_new_pause(); }));
    run.type("\n");
    ASSERT_TRUE(run.wait_until([&] { return program_view.state() == 0; }));
    EXPECT_EQ(run.screen().find_first("^[["), std::nullopt) << testing::PrintToString(run.screen());
    EXPECT_EQ(run.screen().find_first("not found"), std::nullopt) << testing::PrintToString(run.screen());
}

INSTANTIATE_TEST_SUITE_P(
    Shells, StopWhileASlowAnswerComes,
    testing::Values(StopCase{"Sh", {"/bin/sh", "-i"}, "vt100", false},
                    StopCase{"BashAsTheQuestionGoesOut", {"/bin/bash", "--norc", "--noprofile", "-i"}, "xterm", true},
                    StopCase{"ShAsTheQuestionGoesOut", {"/bin/sh", "-i"}, "xterm", true},
                    StopCase{"BashAttributesApart", {"/bin/bash", "--norc", "--noprofile", "-i"}, "xterm", true, 150ms}),
    cases::by_name);

} // namespace
} // namespace newline_test::e2e
