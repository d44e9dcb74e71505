// newline-test without a terminal, where its standard streams fail in ways
// that a terminal never shows: the run still ends, and what it tells on
// standard error can be read.
#include "case_names.h"
#include "files.h"
#include "process.h"
#include "program.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;

// The console writes to standard error when there is no terminal; a failure
// of standard output told there must not be glued to the console's last row.
TEST(NoTerminal, FailureMessageStartsALineOfItsOwn)
{
    const TempDir dir;
    const std::string errors = dir.file("err");
    const Finished finished = run({.argv = program_with(), .output = "/dev/full", .errors = errors, .own_session = true},
                                  patience);
    ASSERT_TRUE(finished.in_time);
    EXPECT_EQ(finished.exit_status, 1);
    const std::string told = read_file(errors);
    EXPECT_TRUE(told.starts_with("Newline test")) << told;
    EXPECT_TRUE(told.ends_with("left justified\nnewline-test: standard output: No space left on device\n")) << told;
}

struct SizeLimitCase {
    const char* name;
    // Run by sh with no file allowed to grow (ulimit -f 0); $0 names the
    // program and $1 a file in a directory of the test's own.
    std::string command;
    // What reaches the end of the pipe that the command's output goes to.
    std::string told;
};

class FileSizeLimit : public testing::TestWithParam<SizeLimitCase> {};

// A file that may not grow fails its writes as a full disk does (EFBIG, not
// the end of the run by SIGXFSZ): the run ends with status 1, and tells it
// where standard error can take the message.
TEST_P(FileSizeLimit, FailsTheWritesAndEndsTheRun)
{
    const TempDir dir;
    const Finished finished =
        run({.argv = {"/bin/sh", "-c", "ulimit -f 0; " + GetParam().command + "; echo \"status $?\"", program,
                      dir.file("out")},
             .own_session = true},
            patience);
    ASSERT_TRUE(finished.in_time);
    EXPECT_TRUE(finished.output.ends_with(GetParam().told)) << finished.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileSizeLimit,
    testing::Values(SizeLimitCase{"OutputToAFile", "\"$0\" 2>&1 >\"$1\"",
                                  "left justified\nnewline-test: standard output: File too large\nstatus 1\n"},
                    // The console, on standard error, cannot write either.
                    SizeLimitCase{"OutputAndErrorsToFiles", "\"$0\" >\"$1\" 2>\"$1.errors\"", "status 1\n"}),
    cases::by_name);

// Without a terminal, with standard input and output on `input` and
// `output`, standard error to `errors` and no descriptor left to open: every
// poll then fails at once (EINVAL, more descriptors than the limit allows).
// Empty when the program still ran at the bound and was killed; exit status
// 127 when it could not start so (a program linked dynamically, as under
// the sanitizers, whose loader cannot open the libraries).
std::optional<Ending> run_without_descriptors(int input, int output, const std::string& errors)
{
    hold_standard_descriptors();
    const std::vector<std::string> command = program_with();
    const std::vector<std::string> environment = environment_without({});
    const std::vector<char*> argv = exec_words(command);
    const std::vector<char*> envp = exec_words(environment);
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        setsid();
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        redirect(STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        const rlimit none{0, 0};
        setrlimit(RLIMIT_NOFILE, &none);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }))
        return ending_of(status);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

// Both ends of a pipe, closed at the end of the test.
struct Pipe {
    Pipe() { EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0); }
    ~Pipe()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    int ends[2] = {-1, -1};
};

// Standard input left non-blocking by another program, with nothing in it:
// a pause waits for input in poll, which fails.
TEST(PollFails, AtAPauseTheInputEnds)
{
    const TempDir dir;
    const Pipe input;
    fcntl(input.ends[0], F_SETFL, O_NONBLOCK);
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const auto ending = run_without_descriptors(input.ends[0], output, dir.file("err"));
    ::close(output);
    ASSERT_TRUE(ending) << "the pause waited on in a failing poll";
    if (ending->status == 127)
        GTEST_SKIP() << "the program cannot start without descriptors to open";
    EXPECT_EQ(ending->status, 0);
}

// Standard output a non-blocking pipe that is full: a write waits in poll,
// which fails, and the failure is told.
TEST(PollFails, StandardOutputFailsAndTellsIt)
{
    const TempDir dir;
    const Pipe output;
    fcntl(output.ends[1], F_SETFL, O_NONBLOCK);
    const std::string full(4096, 'x');
    while (::write(output.ends[1], full.data(), full.size()) > 0) {
    }
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const std::string errors = dir.file("err");
    const auto ending = run_without_descriptors(input, output.ends[1], errors);
    ::close(input);
    ASSERT_TRUE(ending) << "the write waited on in a failing poll";
    if (ending->status == 127)
        GTEST_SKIP() << "the program cannot start without descriptors to open";
    EXPECT_EQ(ending->status, 1);
    EXPECT_TRUE(read_file(errors).ends_with("\nnewline-test: standard output: Invalid argument\n")) << read_file(errors);
}

} // namespace
} // namespace newline_test::e2e
