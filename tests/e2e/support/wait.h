// Every wait of the end-to-end tests polls with a bound, so that a run that
// hangs fails instead of blocking the suite.
#pragma once

#include <chrono>
#include <functional>

namespace newline_test::e2e {

using namespace std::chrono_literals;

// Generous for a loaded machine, short enough that a hung run fails soon.
inline constexpr std::chrono::milliseconds patience = 5s;

// Polls `ready` until it holds or `limit` has passed; tells which.
bool eventually(const std::function<bool()>& ready, std::chrono::milliseconds limit = patience);

} // namespace newline_test::e2e
