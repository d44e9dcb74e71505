// The two questions a user asks a program before running it, answered the
// same way on every system and for every program.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dos::help_and_version {

// Who is asking to be described: the program's identity as its build gave
// it. `about` and `see_also` are whole lines, or empty.
struct Program {
    std::string_view name;
    std::string_view version;
    std::string_view about;
    std::string_view see_also;
};

// The usage text when the only word after the program's name is --help or
// -h, the version line when it is --version; nothing with any other words,
// which are then the program's. Lines end with LF.
std::optional<std::string> answer(std::span<const std::string_view> words, const Program& program);

} // namespace dos::help_and_version
