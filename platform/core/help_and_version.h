// The two questions a user asks a program before running it, answered the
// same way on every system.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace dos::help_and_version {

// The usage text when the only word after the program's name is --help or
// -h, the version line when it is --version; nothing with any other words,
// which are then the program's. Lines end with LF.
std::optional<std::string_view> answer(std::span<const std::string_view> words);

} // namespace dos::help_and_version
