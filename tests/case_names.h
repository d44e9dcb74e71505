// Parameterised cases that carry a `name`: shown by it in test listings and
// failure messages instead of as a dump of their bytes, and named after it.
// A suite's namespace takes PrintTo in with `using`, where GoogleTest finds it.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

namespace newline_test::cases {

template <typename Case>
concept Named = requires(const Case& c) {
    { c.name } -> std::convertible_to<std::string_view>;
};

template <Named Case>
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P.
inline constexpr auto by_name = []<Named Case>(const testing::TestParamInfo<Case>& info) {
    return std::string(info.param.name);
};

} // namespace newline_test::cases
