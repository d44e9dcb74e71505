// The run-time start-up and exit on Windows: what happens before `main` and
// after it.
#include "dos.h"

#include "console_modes.h"
#include "standard_output.h"
#include "write_fully.h"

#include <cstdlib>
#include <string>
#include <windows.h>

namespace dos {

int _argc = 0;

namespace {

// The words of the command line as Windows splits them, the program's name first.
int command_line_words()
{
    int words = 0;
    if (LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &words)) {
        LocalFree(split);
        return words;
    }
    return 1;
}

// Ctrl-C, Ctrl-Break and the closing of the console end the run the
// Windows way, by the next handler (the system's ends the process with
// STATUS_CONTROL_C_EXIT), after the console gets back the modes this
// program changed. Standard output's buffer is not written out.
BOOL WINAPI on_console_event(DWORD)
{
    console_modes::restore();
    return FALSE;
}

// At exit: standard output's buffer is written out, and a failure of any
// standard-output write is told on standard error and in the exit status.
void finish()
{
    standard_output::flush();
    if (const int error = standard_output::error()) {
        std::string message = "newline-test: standard output: ";
        char* text = nullptr;
        const DWORD length = FormatMessageA(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
        std::string reason = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
        LocalFree(text);
        // The system's messages end with a line end of their own.
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
            reason.pop_back();
        message += reason;
        message += "\r\n";
        write_fully(GetStdHandle(STD_ERROR_HANDLE), message);
        std::_Exit(1);
    }
}

// Runs before `main`, as the objects of the program are made.
struct Startup {
    Startup()
    {
        _argc = command_line_words();
        SetConsoleCtrlHandler(on_console_event, TRUE);
        std::atexit(finish);
    }
} startup;

} // namespace

} // namespace dos
