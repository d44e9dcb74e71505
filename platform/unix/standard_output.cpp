// Standard output in text mode.
#include "standard_output.h"
#include "textio.h"

#include "cursor_tracking.h"
#include "format.h"
#include "write_fully.h"

#include <sys/stat.h>
#include <unistd.h>

namespace dos {

namespace {

constexpr std::size_t buffer_size = 512;

// A terminal is a character device on which output also moves the cursor.
enum class Device { unexamined, terminal, character, other };
Device device = Device::unexamined;

char buffer[buffer_size];
std::size_t buffered = 0;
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

void put_buffered(char byte)
{
    if (buffered == buffer_size) {
        write_out(buffer, buffered);
        buffered = 0;
    }
    buffer[buffered++] = byte;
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
        std::string translated;
        translated.reserve(text.size() * 2);
        for (const char c : text) {
            if (c == '\n')
                translated += '\r';
            translated += c;
        }
        write_out(translated.data(), translated.size());
        if (device == Device::terminal)
            cursor_tracking::note_shown(translated);
    } else {
        for (const char c : text) {
            if (c == '\n')
                put_buffered('\r');
            put_buffered(c);
        }
    }
    return static_cast<int>(text.size());
}

namespace standard_output {

void flush()
{
    write_out(buffer, buffered);
    buffered = 0;
}

int error()
{
    return first_error;
}

} // namespace standard_output

} // namespace dos
