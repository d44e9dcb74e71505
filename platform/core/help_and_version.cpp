#include "help_and_version.h"

namespace dos::help_and_version {

namespace {

constexpr std::string_view usage =
    "Usage: newline-test [ARGUMENT]...\n"
    "  or:  newline-test --help | -h\n"
    "  or:  newline-test --version\n"
    "Shows, side by side, how console output (cprintf) and standard output\n"
    "(printf) treat line feed and carriage return.\n"
    "\n"
    "With no argument the console output places each character by itself;\n"
    "with any argument it composes each write. The run stops twice and shows\n"
    "no prompt: press Enter each time.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "Each of these only as the only argument; any other argument starts a run.\n"
    "\n"
    "The manual page is man/newline-test.1 in the source tree, and\n"
    "newline-test(1) once installed.\n";

constexpr std::string_view version_line = "newline-test " NEWLINE_TEST_VERSION "\n";

} // namespace

std::optional<std::string_view> answer(std::span<const std::string_view> words)
{
    if (words.size() != 1)
        return std::nullopt;
    if (words[0] == "--help" || words[0] == "-h")
        return usage;
    if (words[0] == "--version")
        return version_line;
    return std::nullopt;
}

} // namespace dos::help_and_version
