// The run-time start-up and exit on Windows: what happens before `main` and
// after it.
#include "dos.h"

#include "console_modes.h"
#include "help_and_version.h"
#include "standard_output.h"
#include "text_output.h"
#include "write_fully.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace dos {

int _argc = 0;

namespace {

// The words of the command line as Windows splits them, the program's name
// first; characters outside ASCII as '?', which none of the words that
// mean something here has.
std::vector<std::string> command_line_words()
{
    std::vector<std::string> words;
    int count = 0;
    if (LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) {
            std::string& word = words.emplace_back();
            for (const WCHAR* c = split[i]; *c; ++c)
                word += *c < 0x80 ? static_cast<char>(*c) : '?';
        }
        LocalFree(split);
    }
    if (words.empty())
        words.emplace_back();
    return words;
}

std::string reason_for(DWORD error)
{
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
    LocalFree(text);
    // The system's messages end with a line end of their own.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

// Writes all of `bytes` to `handle`, shown as lines where it is the
// console, whatever output mode an earlier program left it in. Returns 0 or
// the system's error code.
DWORD write_as_lines(HANDLE handle, std::string_view bytes)
{
    const console_modes::Needed as_lines(handle, console_modes::as_lines);
    return write_fully(handle, bytes);
}

// A standard-output write failed with `error`: one line on standard error,
// and the process ends with status 1.
[[noreturn]] void fail_on_standard_output(DWORD error)
{
    const std::string message = "newline-test: standard output: " + reason_for(error) + "\r\n";
    write_as_lines(GetStdHandle(STD_ERROR_HANDLE), message);
    std::_Exit(1);
}

// --help, -h or --version as the only word: the answer goes to standard
// output, in text mode like everything written there, and the process ends.
void answer_help_or_version(const std::vector<std::string>& words)
{
    const std::vector<std::string_view> after_name(words.begin() + 1, words.end());
    const auto answer = help_and_version::answer(after_name);
    if (!answer)
        return;
    if (const DWORD error = write_as_lines(GetStdHandle(STD_OUTPUT_HANDLE), text_output::with_cr_before_lf(*answer)))
        fail_on_standard_output(error);
    std::_Exit(0);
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
void end_run()
{
    standard_output::flush();
    if (const int error = standard_output::error())
        fail_on_standard_output(static_cast<DWORD>(error));
}

// Runs before `main`, as the objects of the program are made.
struct Startup {
    Startup()
    {
        const std::vector<std::string> words = command_line_words();
        _argc = static_cast<int>(words.size());
        answer_help_or_version(words);
        SetConsoleCtrlHandler(on_console_event, TRUE);
        std::atexit(end_run);
    }
} startup;

} // namespace

} // namespace dos
