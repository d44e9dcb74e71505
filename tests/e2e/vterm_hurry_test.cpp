// A terminal that floods the program with input, answers only after the run
// would have ended, or sends a bare CR for Enter: every wait ends in its
// bound, and nothing of an answer reaches whoever reads the terminal next.
#include "case_names.h"
#include "files.h"
#include "program.h"
#include "vterm_pty.h"
#include "vterm_runs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace newline_test::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The shell line that runs the program and then reads what is left in the
// terminal's input for up to `wait_tenths` tenths of a second into `left`,
// keeping the program's exit status.
std::vector<std::string> then_read_the_terminal(const std::string& left, int wait_tenths)
{
    const std::string then = "stty -icanon -echo min 0 time " + std::to_string(wait_tenths) +
                             " </dev/tty; cat </dev/tty >" + shell_quoted(left);
    return {"/bin/sh", "-c", "\"$0\" \"$@\"; status=$?; " + then + "\nexit $status", program};
}

// The answer comes after the run, with standard input at its end, would
// have ended: it is awaited at exit and taken off the terminal's input.
TEST(AnswerAfterTheRun, IsNotLeftForTheShell)
{
    const TempDir dir;
    const std::string left = dir.file("left");
    VtermPty run({.command = then_read_the_terminal(left, 10),
                  .input_file = "/dev/null",
                  .answerer = [](const std::string& answer, int) { return std::vector<Reply>{{1500ms, answer}}; }});
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << testing::PrintToString(run.screen());
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(read_file(left), "") << "the shell would read the answer";
}

// Peak resident memory of a running process, in KiB; -1 when unknown.
long peak_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    }
    return -1;
}

// Keys pour in without a pause from the moment the program asks, and the
// terminal never answers. The ask ends at its deadline and the run at the
// bound of its wait at exit, while the flood goes on; what the program keeps
// of the flood is bounded. The flood stops when the run has ended, or at a
// bound of its own, far beyond any of the program's waits and the harness's:
// a run still going then would have lasted as long as any flood.
TEST(Flood, EndsTheAskAtItsDeadline)
{
    constexpr auto flood_limit = 30s;
    const TempDir dir;
    VtermPty run({.command = program_with(), .input_file = "/dev/null", .answerer = never});
    ASSERT_TRUE(run.wait_until([&] { return run.questions() == 1; }));
    const auto flood_began = Clock::now();
    const std::string keys(4096, 'x');
    long peak = 0;
    std::optional<Clock::duration> ask_time;
    const ProcessView program(run.pid());
    bool ended_in_flood = false;
    while (!ended_in_flood && Clock::now() - flood_began < flood_limit) {
        run.type_some(keys);
        peak = std::max(peak, peak_kib(run.pid()));
        // The ask is over once the first console write has come.
        if (!ask_time && run.output().find("Newline test") != std::string::npos)
            ask_time = Clock::now() - flood_began;
        run.run_for(1ms);
        ended_in_flood = run.ended() || program.ended_with().has_value();
    }
    EXPECT_TRUE(ended_in_flood) << "the run lasted as long as the flood";
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << "still running when the flood stopped";
    EXPECT_EQ(ending->status, 0);
    RecordProperty("run_time_ms", static_cast<int>(run.run_time().count()));
    if (ask_time)
        RecordProperty("ask_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*ask_time).count()));
    RecordProperty("peak_kib", static_cast<int>(peak));
    // The console's texts all came out (the echo of the flood scrolls them away).
    EXPECT_NE(run.output().find("Should be 2 lines down and left justified"), std::string::npos);
}

using newline_test::cases::PrintTo;

class BareCr : public testing::TestWithParam<const char*> {};

// Line settings under which Enter sends a bare CR that the terminal does not
// turn into LF: raw mode, as a program that left the terminal so would, and
// ICRNL off with line editing on. Enter ends each pause.
TEST_P(BareCr, EnterEndsEachPause)
{
    VtermPty run({.command = {"/bin/sh", "-c", std::string("stty ") + GetParam() + "; exec \"$0\"", program}});
    ASSERT_NO_FATAL_FAILURE(answer_pauses(run)) << "Enter did not end the pauses";
    EXPECT_EQ(run.settings().c_cc[VEOL], 0) << "the line end set for the pauses was left behind";
}

INSTANTIATE_TEST_SUITE_P(Settings, BareCr, testing::Values("raw -echo", "-icrnl"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == 'r' ? "Raw" : "IcrnlOff");
                         });

struct KeyCountCase {
    const char* name;
    const char* settings; // for stty, with line editing off
    cc_t count;           // VMIN
    cc_t time;            // VTIME
};

class KeyCountAndTime : public testing::TestWithParam<KeyCountCase> {};

// Without line editing, the count of keys a read waits for (VMIN) and its
// time (VTIME) as the user left them: each pause still waits for a key, and
// Enter ends it; the user's count and time are there again after the run.
TEST_P(KeyCountAndTime, EnterEndsEachPause)
{
    const KeyCountCase& c = GetParam();
    VtermPty run({.command = {"/bin/sh", "-c", std::string("stty -icanon ") + c.settings + "; exec \"$0\"", program}});
    for (int pause = 1; pause <= 2; ++pause) {
        ASSERT_TRUE(run.wait_for_pause()) << "pause " << pause << " not reached\n" << testing::PrintToString(run.screen());
        run.type("\r");
    }
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << "Enter did not end the pauses\n" << testing::PrintToString(run.screen());
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(run.settings().c_cc[VMIN], c.count);
    EXPECT_EQ(run.settings().c_cc[VTIME], c.time);
}

INSTANTIATE_TEST_SUITE_P(Settings, KeyCountAndTime,
                         testing::Values(KeyCountCase{"NoKeyNoTime", "min 0 time 0", 0, 0},
                                         KeyCountCase{"ThreeKeys", "min 3 time 0", 3, 0}),
                         cases::by_name);

} // namespace
} // namespace newline_test::e2e
