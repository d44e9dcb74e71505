// printf-style formatting into a string, shared by the two output routes.
#pragma once

#include <cstdarg>
#include <string>

namespace dos {

std::string format_text(const char* format, va_list arguments);

} // namespace dos
