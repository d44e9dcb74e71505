// The binary under test, as the build names it to every suite.
#pragma once

#include <string>
#include <vector>

namespace newline_test::e2e {

inline const std::string program = NEWLINE_TEST_BINARY;

// The program with its arguments: none for the character-at-a-time path,
// any for the composed one.
inline std::vector<std::string> program_with(const std::vector<std::string>& arguments = {})
{
    std::vector<std::string> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

} // namespace newline_test::e2e
