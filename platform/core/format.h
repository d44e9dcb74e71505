// printf-style formatting into a string, shared by the two output routes.
#pragma once

#include "failure.h"

#include <cstdarg>
#include <string>

namespace dos {

// The text that `format` makes of `arguments`, or why it makes none (an
// argument that cannot be formatted, a text longer than an int counts).
Outcome<std::string> format_text(const char* format, va_list arguments);

} // namespace dos
