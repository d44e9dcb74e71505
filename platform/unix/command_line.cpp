#include "command_line.h"

#include "write_fully.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace dos {

namespace {

constexpr std::string_view usage =
    "Usage: newline-test [WORD]...\n"
    "Shows, side by side, how console output (cprintf) and standard output\n"
    "(printf) treat line feed and carriage return.\n"
    "\n"
    "With no word the console output places each character by itself; with\n"
    "any word it composes each write. The run stops twice: press Enter each\n"
    "time.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "Each of these only as the only word; any other word starts a run.\n"
    "\n"
    "See newline-test(1).\n";

constexpr std::string_view version_line = "newline-test " NEWLINE_TEST_VERSION "\n";

} // namespace

void answer_help_or_version(int argc, char** argv)
{
    if (argc != 2)
        return;
    const std::string_view word = argv[1];
    std::string_view answer;
    if (word == "--help" || word == "-h")
        answer = usage;
    else if (word == "--version")
        answer = version_line;
    else
        return;
    if (const int error = write_fully(STDOUT_FILENO, answer)) {
        std::string message = "newline-test: standard output: ";
        message += std::strerror(error);
        message += '\n';
        write_fully(STDERR_FILENO, message);
        _exit(1);
    }
    _exit(0);
}

} // namespace dos
