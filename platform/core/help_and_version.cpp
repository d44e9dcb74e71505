/*
 * Answers a lone help or version argument with the text to show, and any other command line with
 * an empty optional; it builds the text but prints nothing itself.
 */
#include "help_and_version.h"

namespace dos::help_and_version {

namespace {

std::string usage(const Program& program)
{
    std::string text;
    const auto line = [&](std::string_view start, std::string_view rest) {
        text += start;
        text += program.name;
        text += rest;
    };
    line("Usage: ", " [ARGUMENT]...\n");
    line("  or:  ", " --help | -h\n");
    line("  or:  ", " --version\n");
    text += program.about;
    text += "\n"
            "  -h, --help     show this text and exit\n"
            "      --version  show the version and exit\n"
            "Each of these only as the only argument; any other argument starts a run.\n";
    // An empty `see_also` leaves out the blank line before it too.
    if (!program.see_also.empty()) {
        text += '\n';
        text += program.see_also;
    }
    return text;
}

} // namespace

std::optional<std::string> answer(std::span<const std::string_view> words, const Program& program)
{
    // `words` holds no program name: `--help` alone has size 1, while `--help x` has size 2 and
    // gets no answer.
    if (words.size() != 1)
        return std::nullopt;
    if (words[0] == "--help" || words[0] == "-h")
        return usage(program);
    if (words[0] == "--version") {
        std::string line(program.name);
        line += ' ';
        line += program.version;
        line += '\n';
        return line;
    }
    return std::nullopt;
}

} // namespace dos::help_and_version
