// Standard input's source on Windows: at the console a refill is one line
// of the console's own line input, edited and echoed by the console, and a
// Ctrl-Z ends the input there as in a file; otherwise plain reads.
#include "standard_input.h"

#include "console_modes.h"
#include "windows_error.h"

#include <windows.h>

namespace dos {

namespace {

HANDLE input()
{
    return GetStdHandle(STD_INPUT_HANDLE);
}

// One line typed at the console: the read returns at Enter, with the line
// and its CR LF. A Ctrl-C or Ctrl-Break aborts the read; the control
// handler then ends the run, and meanwhile the pause goes on waiting.
// Returns the bytes read, 0 when the console gave none, or the failure.
Outcome<std::size_t> read_console_line(char* into, std::size_t room)
{
    const console_modes::Needed line_input(input(), ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    // The echo goes to the console's screen buffer: Enter starts a new line
    // there, and a long line wraps, only in these modes.
    const console_modes::Needed echo_as_lines(console_modes::screen_buffer(), console_modes::as_lines);
    for (;;) {
        DWORD read = 0;
        SetLastError(ERROR_SUCCESS);
        const BOOL done = ReadConsoleA(input(), into, static_cast<DWORD>(room), &read, nullptr);
        if (GetLastError() == ERROR_OPERATION_ABORTED)
            continue;
        if (!done)
            return {0, last_windows_error()};
        return {read, {}};
    }
}

// Up to a buffer's worth from a file or pipe. A pipe whose writer has
// closed it is at its end, not in error.
Outcome<std::size_t> read_other(char* into, std::size_t room)
{
    DWORD read = 0;
    if (ReadFile(input(), into, static_cast<DWORD>(room), &read, nullptr) || GetLastError() == ERROR_BROKEN_PIPE)
        return {read, {}};
    return {0, last_windows_error()};
}

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

} // namespace

Outcome<std::size_t> standard_input::read(char* into, std::size_t room)
{
    return is_console(input()) ? read_console_line(into, room) : read_other(into, room);
}

bool standard_input::ctrl_z_ends()
{
    return true;
}

} // namespace dos
