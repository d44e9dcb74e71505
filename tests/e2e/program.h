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

// `command` under env, with the colour preferences of the test run's own
// environment (NO_COLOR, COLORTERM) taken away and `settings` (such as
// "TERM=screen") given: the program takes its colours from the terminal.
inline std::vector<std::string> without_colour_preferences(const std::vector<std::string>& command,
                                                           const std::vector<std::string>& settings = {})
{
    std::vector<std::string> line{"env", "-u", "NO_COLOR", "-u", "COLORTERM"};
    line.insert(line.end(), settings.begin(), settings.end());
    line.insert(line.end(), command.begin(), command.end());
    return line;
}

} // namespace newline_test::e2e
