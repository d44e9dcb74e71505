// The start-up and exit belong to every program linked with the platform,
// not only to one whose `main` reads `_argc`: standard output kept in the
// buffer reaches its file at exit, in text mode, and a failed write is told
// under that program's own name.
#include "case_names.h"
#include "files.h"
#include "process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;

using namespace std::chrono_literals;

const std::string program_without_argc = MAIN_WITHOUT_ARGC_BINARY;

struct ExitCase {
    const char* name;
    const char* output; // a file name in the test's directory, or a device
    int status;
    const char* errors;
    const char* written;
};

class MainWithoutArgc : public testing::TestWithParam<ExitCase> {};

TEST_P(MainWithoutArgc, GetsTheStartUpAndExit)
{
    const ExitCase& c = GetParam();
    const TempDir scratch;
    const std::string output = c.output[0] == '/' ? c.output : scratch.file(c.output);
    const Finished finished = run({.argv = {program_without_argc},
                                   .output = output,
                                   .errors = scratch.file("err"),
                                   .own_session = true},
                                  10s);
    ASSERT_TRUE(finished.in_time);
    EXPECT_EQ(finished.exit_status, c.status);
    EXPECT_EQ(read_file(scratch.file("err")), c.errors);
    if (c.written) {
        EXPECT_EQ(read_file(output), c.written);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWithoutArgc,
    testing::Values(ExitCase{"OutputFileWrittenWholeInTextMode", "out", 0, "",
                             "first line\r\n\r\nafter a CR LF\r\r\n"},
                    ExitCase{"OutputFullToldAtExit", "/dev/full", 1,
                             "main_without_argc: standard output: No space left on device\n", nullptr}),
    cases::by_name);

} // namespace
} // namespace newline_test::e2e
