// Standard output in text mode.
#include "standard_output.h"
#include "textio.h"

#include "cursor_tracking.h"
#include "format.h"
#include "terminal.h"
#include "text_output.h"
#include "write_fully.h"

#include <sys/stat.h>
#include <unistd.h>

namespace dos {

namespace {

// A terminal is a character device on which output also moves the cursor.
enum class Device { unexamined, terminal, character, other };
Device device = Device::unexamined;

text_output::Buffer buffer;
// Sticky: after the first failure nothing more is written, so that a file
// never holds output with a gap in it.
int first_error = 0;

void examine_device()
{
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISCHR(st.st_mode))
        device = Device::other;
    else
        device = isatty(STDOUT_FILENO) ? Device::terminal : Device::character;
}

void write_out(const char* bytes, std::size_t length)
{
    if (first_error == 0)
        first_error = write_fully(STDOUT_FILENO, {bytes, length});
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
        if (device == Device::terminal)
            terminal::end_colours();
        write_out(translated.data(), translated.size());
        if (device == Device::terminal)
            cursor_tracking::note_shown(translated);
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
    return first_error;
}

} // namespace standard_output

} // namespace dos
