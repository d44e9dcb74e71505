/*
 * Answers a request for help or version on standard output and ends the process, with status 1 if
 * the write fails; any other command line returns to the caller.
 */
#include "command_line.h"

#include "help_and_version.h"
#include "write_fully.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace dos {

void answer_help_or_version(int argc, char** argv)
{
    // argc can be 0, and argv + 1 would then lie past argv + argc.
    if (argc < 2)
        return;
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    const auto answer = help_and_version::answer(words);
    if (!answer)
        return;
    if (const int error = write_fully(STDOUT_FILENO, *answer)) {
        tell_standard_output_error(error);
        _exit(1);
    }
    _exit(0);
}

void tell_standard_output_error(int error)
{
    std::string message = "newline-test: standard output: ";
    message += std::strerror(error);
    message += '\n';
    write_fully(STDERR_FILENO, message);
}

} // namespace dos
