/*
 * Answers a help or version request and ends the process, or returns so that the program runs on.
 */
#include "command_line.h"

#include "dos.h"
#include "help_and_version.h"
#include "write_fully.h"

#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace dos {

void answer_help_or_version(int argc, char** argv)
{
    // With argc 0, argv + 1 would lie past argv + argc and the range below would be invalid.
    if (argc < 2)
        return;
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    const auto answer = help_and_version::answer(
        words, {program_identity.name, program_identity.version, program_identity.about, program_identity.see_also});
    if (!answer)
        return;
    if (const std::error_code error = write_fully(STDOUT_FILENO, *answer)) {
        tell_standard_output_error(error);
        _exit(1);
    }
    // _exit runs no atexit handlers or static destructors; the answer has already gone straight to
    // the descriptor.
    _exit(0);
}

void tell_standard_output_error(std::error_code error)
{
    std::string message = program_identity.name;
    message += ": standard output: ";
    message += error.message();
    message += '\n';
    // Standard error failing too leaves the exit status as the one word left.
    static_cast<void>(write_fully(STDERR_FILENO, message));
}

} // namespace dos
