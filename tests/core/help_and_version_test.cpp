/*
 * Checks the text a program gives when asked for its help or version, and that other command lines
 * get none. A table pairs a program and its words with the expected answer, and one parameterized
 * test compares the two whole, so a changed space or line break fails a case.
 */
#include "help_and_version.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace dos::help_and_version {
namespace {

using newline_test::cases::PrintTo;

// Shared by both help cases. A string_view cannot be joined to a literal with +, so the cases wrap
// it in std::string first.
constexpr std::string_view options = "  -h, --help     show this text and exit\n"
                                     "      --version  show the version and exit\n"
                                     "Each of these only as the only argument; any other argument starts a run.\n";

struct AnswerCase {
    const char* name;
    Program program;
    std::vector<std::string_view> words;
    // No value means that the words are no question, which differs from an empty answer.
    std::optional<std::string> answer;
};

class Answer : public testing::TestWithParam<AnswerCase> {};

// Each program's own name, version and texts, in their places, and only
// for a question asked alone.
TEST_P(Answer, IsTheProgramsOwn)
{
    const AnswerCase& c = GetParam();
    EXPECT_EQ(answer(c.words, c.program), c.answer);
}

// With both texts empty, one blank line parts the usage from the options; the first text goes
// directly under the usage, the second after the options and a blank line.
const Program bare{"tool", "2.1", "", ""};
const Program described{"tool", "2.1", "Does one thing.\n", "See tool(1).\n"};

INSTANTIATE_TEST_SUITE_P(
    Questions, Answer,
    testing::Values(
        AnswerCase{"HelpWithoutTexts", bare, {"--help"},
                   "Usage: tool [ARGUMENT]...\n  or:  tool --help | -h\n  or:  tool --version\n\n" +
                       std::string(options)},
        AnswerCase{"HelpWithTexts", described, {"-h"},
                   "Usage: tool [ARGUMENT]...\n  or:  tool --help | -h\n  or:  tool --version\n"
                   "Does one thing.\n\n" +
                       std::string(options) + "\nSee tool(1).\n"},
        AnswerCase{"Version", described, {"--version"}, "tool 2.1\n"},
        AnswerCase{"NoWords", described, {}, std::nullopt},
        AnswerCase{"QuestionNotAlone", described, {"--version", "--help"}, std::nullopt},
        AnswerCase{"OtherWord", described, {"--usage"}, std::nullopt}),
    newline_test::cases::by_name);

} // namespace
} // namespace dos::help_and_version
