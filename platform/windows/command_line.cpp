#include "command_line.h"

#include "console_modes.h"
#include "dos.h"
#include "help_and_version.h"
#include "text_output.h"
#include "write_fully.h"

#include <cstdlib>
#include <string_view>
#include <windows.h>

namespace dos {

namespace {

// The system's own words for its errors; the platform's own failures in theirs.
std::string reason_for(std::error_code error)
{
    if (error.category() != std::system_category())
        return error.message();
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 ? std::string(text, length) : "error " + std::to_string(error.value());
    // Freeing fails only for a pointer that is not the system's.
    static_cast<void>(LocalFree(text));
    // The system's messages end with a line end of their own.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

// Writes all of `bytes` to `handle`, shown as lines where it is the
// console, whatever output mode an earlier program left it in.
[[nodiscard]] std::error_code write_as_lines(HANDLE handle, std::string_view bytes)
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
        // As above: freeing fails only for a pointer that is not the system's.
        static_cast<void>(LocalFree(split));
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
    const auto answer = help_and_version::answer(after_name, {program_identity.name, program_identity.version,
                                                              program_identity.about, program_identity.see_also});
    if (!answer)
        return;
    if (const std::error_code error =
            write_as_lines(GetStdHandle(STD_OUTPUT_HANDLE), text_output::with_cr_before_lf(*answer))) {
        tell_standard_output_error(error);
        std::_Exit(1);
    }
    std::_Exit(0);
}

void tell_standard_output_error(std::error_code error)
{
    const std::string message =
        std::string(program_identity.name) + ": standard output: " + reason_for(error) + "\r\n";
    // Standard error failing too leaves the exit status as the one word left.
    static_cast<void>(write_as_lines(GetStdHandle(STD_ERROR_HANDLE), message));
}

} // namespace dos
