#include "console_library.h"
#include "conio.h"

#include "format.h"

namespace dos {

int directvideo = 1;

namespace console_library {

console::Window window;

} // namespace console_library

void textattr(int attribute)
{
    console_library::window.attribute = static_cast<std::uint8_t>(attribute);
}

int cprintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string text = format_text(format, arguments);
    va_end(arguments);
    console_library::write(text);
    return static_cast<int>(text.size());
}

} // namespace dos
