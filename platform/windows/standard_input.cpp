// Standard input in text mode, read a character at a time from a buffer.
// At the console a refill is one line of the console's own line input,
// edited and echoed by the console; a Ctrl-Z ends the input there as in a
// file.
#include "textio.h"

#include "console_modes.h"
#include "text_input.h"

#include <windows.h>

namespace dos {

namespace {

constexpr DWORD buffer_size = 512;

char buffer[buffer_size];
std::size_t next = 0;
std::size_t filled = 0;
bool ended_for_good = false;

HANDLE input()
{
    return GetStdHandle(STD_INPUT_HANDLE);
}

// One line typed at the console: the read returns at Enter, with the line
// and its CR LF. A Ctrl-C or Ctrl-Break aborts the read; the control
// handler then ends the run, and meanwhile the pause goes on waiting.
// Returns the bytes read, 0 when the console gave none, -1 on an error.
long read_console_line()
{
    const console_modes::Needed line_input(input(), ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    for (;;) {
        DWORD read = 0;
        SetLastError(ERROR_SUCCESS);
        const BOOL done = ReadConsoleA(input(), buffer, buffer_size, &read, nullptr);
        if (GetLastError() == ERROR_OPERATION_ABORTED)
            continue;
        if (!done)
            return -1;
        return static_cast<long>(read);
    }
}

// Up to a buffer's worth from a file or pipe. A pipe whose writer has
// closed it is at its end, not in error.
long read_other()
{
    DWORD read = 0;
    if (ReadFile(input(), buffer, buffer_size, &read, nullptr))
        return static_cast<long>(read);
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

} // namespace

int _fgetc()
{
    while (!ended_for_good) {
        const long n = is_console(input()) ? read_console_line() : read_other();
        if (n == 0)
            return end_of_file; // the next call tries again
        if (n < 0) {
            ended_for_good = true;
            break;
        }
        const auto block = text_input::translate(buffer, static_cast<std::size_t>(n), true);
        ended_for_good = block.ended;
        next = 0;
        filled = block.length;
        if (filled > 0)
            return static_cast<unsigned char>(buffer[next++]);
    }
    return end_of_file;
}

int getchar()
{
    if (next < filled)
        return static_cast<unsigned char>(buffer[next++]);
    return _fgetc();
}

} // namespace dos
