// Standard output's device on Windows, written in binary: the translation
// of LF to CR LF is the stream's (text_output.h), once, and nothing here
// adds another CR.
#include "standard_output.h"

#include "console_modes.h"
#include "write_fully.h"

#include <windows.h>

namespace dos::standard_output {

namespace {

// A character device (the console, NUL) takes each write at once.
bool character = false;

HANDLE output()
{
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

} // namespace

bool is_character_device()
{
    character = GetFileType(output()) == FILE_TYPE_CHAR;
    return character;
}

std::error_code write(std::string_view bytes)
{
    if (!character)
        return write_fully(output(), bytes);
    // Other character devices have no mode.
    const console_modes::Needed as_lines(output(), console_modes::as_lines);
    return write_fully(output(), bytes);
}

} // namespace dos::standard_output
