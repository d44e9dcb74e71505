// The program's two console paths, chosen by its command line: without an
// argument the console route sends each character by itself, the cursor
// stepping along; with one it composes each write first. The screen must be
// the same either way, so the suites run the program on both.
#pragma once

#include "case_names.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace newline_test::console_paths {

using newline_test::cases::PrintTo;

struct Path {
    // As a test name takes it.
    const char* name;
    std::vector<std::string> arguments;
};

inline const Path character_at_a_time{"CharacterAtATime", {}};
inline const Path composed{"Composed", {"composed"}};
inline const std::array<Path, 2> both{character_at_a_time, composed};

// Calls `run_on_path` with each path's arguments in turn, in a trace that
// names the path, and stops at the first fatal failure.
template <typename RunOnPath>
void on_both(RunOnPath run_on_path)
{
    for (const Path& path : both) {
        SCOPED_TRACE(path.name);
        run_on_path(path.arguments);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace newline_test::console_paths
