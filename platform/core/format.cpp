#include "format.h"

#include <cstdio>
#include <utility>

namespace dos {

Outcome<std::string> format_text(const char* format, va_list arguments)
{
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length < 0)
        return {{}, last_system_error()};
    std::string text(static_cast<size_t>(length), '\0');
    // Into room measured for it: this second run cannot fail where the first did not.
    static_cast<void>(std::vsnprintf(text.data(), text.size() + 1, format, arguments));
    return {std::move(text), {}};
}

} // namespace dos
