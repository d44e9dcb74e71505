// A word of a Windows command line, quoted so that CommandLineToArgvW (and
// the C run-time's own split of the command line) gives it back as it was:
// for the tests' command that starts the console driver, and the driver's
// command that starts the program.
#pragma once

#include <string>

namespace newline_test::command_line {

inline std::wstring quoted(const std::wstring& word)
{
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos)
        return word;
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        q.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, L'\\');
    return q + L"\"";
}

} // namespace newline_test::command_line
