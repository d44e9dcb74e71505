/*
 * Takes a run through its pauses, one Enter for each, then checks its exit. Waiting before typing
 * matters: an Enter sent early could be taken by something other than the pause.
 */
#include "vterm_runs.h"

#include <gtest/gtest.h>

namespace newline_test::e2e {

void answer_pauses(VtermPty& run, int enters)
{
    for (int pause = 1; pause <= enters; ++pause) {
        ASSERT_TRUE(run.wait_for_pause()) << "pause " << pause << " never waited\n"
                                          << testing::PrintToString(run.screen());
        run.type("\r");
    }
    const auto ending = run.wait_for_exit();
    ASSERT_TRUE(ending) << "the run did not end after " << enters << " lines\n"
                        << testing::PrintToString(run.screen());
    EXPECT_EQ(ending->status, 0);
}

} // namespace newline_test::e2e
