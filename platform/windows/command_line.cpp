#include "command_line.h"

#include "console_modes.h"
#include "help_and_version.h"
#include "text_output.h"
#include "write_fully.h"

#include <cstdlib>
#include <string_view>
#include <windows.h>

namespace dos {

namespace {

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

} // namespace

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

// The answer goes to standard output in text mode, like everything written
// there.
void answer_help_or_version(const std::vector<std::string>& words)
{
    const std::vector<std::string_view> after_name(words.begin() + 1, words.end());
    const auto answer = help_and_version::answer(after_name);
    if (!answer)
        return;
    if (const DWORD error = write_as_lines(GetStdHandle(STD_OUTPUT_HANDLE), text_output::with_cr_before_lf(*answer))) {
        tell_standard_output_error(static_cast<int>(error));
        std::_Exit(1);
    }
    std::_Exit(0);
}

void tell_standard_output_error(int error)
{
    const std::string message = "newline-test: standard output: " + reason_for(static_cast<DWORD>(error)) + "\r\n";
    write_as_lines(GetStdHandle(STD_ERROR_HANDLE), message);
}

} // namespace dos
