// The run-time start-up and exit on Windows: what happens before `main` and
// after it.
#include "dos.h"

#include "command_line.h"
#include "console_modes.h"
#include "standard_output.h"

#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>

namespace dos {

int _argc = 0;

namespace {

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
void end_run()
{
    standard_output::flush();
    if (const std::error_code error = standard_output::error()) {
        tell_standard_output_error(error);
        std::_Exit(1);
    }
}

// Runs before `main`, as the objects of the program are made.
struct Startup {
    Startup()
    {
        const std::vector<std::string> words = command_line_words();
        _argc = static_cast<int>(words.size());
        answer_help_or_version(words);
        // Without the handler a Ctrl-C still ends the run, only leaving the
        // console in the modes of the moment.
        static_cast<void>(SetConsoleCtrlHandler(on_console_event, TRUE));
        // The first of the 32 registrations that every C library has room for.
        static_cast<void>(std::atexit(end_run));
    }
} startup;

} // namespace

} // namespace dos
