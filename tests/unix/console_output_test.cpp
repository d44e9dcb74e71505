// Which of the console's bytes the tty's output processing could change,
// by the output flags in force: where it could, the bytes go out with it
// off; where it could not, they go as they are, with no change of settings.
#include "console_output.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <string_view>
#include <termios.h>

namespace dos::console_output {
namespace {

using newline_test::cases::PrintTo;

#ifdef OLCUC
constexpr tcflag_t capitals = OLCUC;
#else
constexpr tcflag_t capitals = 0;
#endif

struct ProcessingCase {
    const char* name;
    tcflag_t output_flags;
    std::string_view bytes;
    bool changed;
};

class Processing : public testing::TestWithParam<ProcessingCase> {};

TEST_P(Processing, ChangesTheBytesOrNot)
{
    EXPECT_EQ(processing_changes(GetParam().output_flags, GetParam().bytes), GetParam().changed);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Processing,
    testing::Values(
        ProcessingCase{"TextAlone", OPOST | ONLCR, "Test #2", false},
        ProcessingCase{"EscapeSequences", OPOST | ONLCR, "\x1b[0;96;40m\x1b[6n\x1b[c", false},
        ProcessingCase{"LineFeed", OPOST | ONLCR, "text\n", true},
        ProcessingCase{"CarriageReturn", OPOST | OCRNL, "\rtext", true},
        // Without onlcr a line feed still meets processing: fill, delays.
        ProcessingCase{"LineFeedWithoutOnlcr", OPOST, "\n", true},
        ProcessingCase{"Tab", OPOST, "a\tb", true},
        ProcessingCase{"Backspace", OPOST, "\b", true},
        ProcessingCase{"Delete", OPOST, "\x7f", true},
        ProcessingCase{"ControlsWithoutProcessing", ONLCR | OCRNL | capitals, "\r\n\t\x1b[m", false},
        ProcessingCase{"Nothing", OPOST | ONLCR | capitals, "", false},
        ProcessingCase{"CapitalsAlone", OPOST | ONLCR, "TEST 2", false}));

#ifdef OLCUC
INSTANTIATE_TEST_SUITE_P(
    Capitals, Processing,
    testing::Values(ProcessingCase{"LowerCase", OPOST | OLCUC, "\x1b[m", true},
                    ProcessingCase{"HighBytes", OPOST | OLCUC, "\xc3\xa9", true},
                    ProcessingCase{"UpperCaseAndDigits", OPOST | OLCUC, "\x1b[2J TEST 2", false}));
#endif

} // namespace
} // namespace dos::console_output
