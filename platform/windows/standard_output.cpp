// Standard output in text mode, written in binary: the translation of LF to
// CR LF is made here, once, and nothing below adds another CR.
#include "standard_output.h"
#include "textio.h"

#include "console_modes.h"
#include "format.h"
#include "text_output.h"
#include "write_fully.h"

#include <windows.h>

namespace dos {

namespace {

// A character device (the console, NUL) takes each write at once.
enum class Device { unexamined, character, other };
Device device = Device::unexamined;

text_output::Buffer buffer;
// Sticky: after the first failure nothing more is written, so that a file
// never holds output with a gap in it.
DWORD first_error = 0;

HANDLE output()
{
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

void examine_device()
{
    device = GetFileType(output()) == FILE_TYPE_CHAR ? Device::character : Device::other;
}

void write_out(const char* bytes, std::size_t length)
{
    if (first_error == 0 && length > 0)
        first_error = write_fully(output(), {bytes, length});
}

} // namespace

int printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string text = format_text(format, arguments);
    va_end(arguments);

    if (device == Device::unexamined)
        examine_device();
    if (device != Device::other) {
        const std::string translated = text_output::with_cr_before_lf(text);
        // Other character devices have no mode.
        const console_modes::Needed as_lines(output(), console_modes::as_lines);
        write_out(translated.data(), translated.size());
    } else {
        buffer.add(text, write_out);
    }
    return static_cast<int>(text.size());
}

namespace standard_output {

void flush()
{
    buffer.flush(write_out);
}

int error()
{
    return static_cast<int>(first_error);
}

} // namespace standard_output

} // namespace dos
