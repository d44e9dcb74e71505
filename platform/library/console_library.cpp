/*
 * Formats text here and hands it to the system's own write; the attribute stays in the shared
 * window between calls.
 */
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
    // The cast keeps the low 8 bits: 0x11F becomes 0x1F.
    console_library::window.attribute = static_cast<std::uint8_t>(attribute);
}

int cprintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const Outcome<std::string> text = format_text(format, arguments);
    va_end(arguments);
    if (!text)
        return -1;
    console_library::write(text.value);
    return static_cast<int>(text.value.size());
}

} // namespace dos
