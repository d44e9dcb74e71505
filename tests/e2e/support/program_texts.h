// What newline-test writes, as the tests and the benchmark compare it.
#pragma once

#include <string_view>

namespace newline_test::e2e {

// The console route's six texts, as the program writes them.
inline constexpr std::string_view console_texts[] = {
    "Newline test\n\nThis should be 2 lines down and left justified\n",
    "\n\n",
    "Test #2",
    "\nMore text\n",
    "CR/LF testing (forced newline)\r\n\r\n",
    "Should be 2 lines down and left justified",
};

// Writes 7 to 12 as standard output sends them to a file.
inline constexpr std::string_view standard_output_bytes = "Printf test\r\n\r\nThis should be 2 lines down and left justified\r\n"
                                                          "\r\n\r\n"
                                                          "Test #2"
                                                          "\r\nMore text\r\n"
                                                          "CR/LF testing (forced newline)\r\r\n\r\r\n"
                                                          "Should be 2 lines down and left justified\r\r\n";
static_assert(standard_output_bytes.size() == 167);

} // namespace newline_test::e2e
