// Runs a console program in a console of its own, of a chosen size, with no
// window, so that no display is needed. It types keys when the program's
// cursor reaches given cells, waits for the program's end and writes the
// whole screen buffer (characters and attributes), the window, the cursor,
// the console's modes and the exit code to a file.
//
//   console_driver [option...] -- PROGRAM [ARGUMENT...]
//
//   --dump FILE          where the result goes (required)
//   --size COLUMNSxROWS  the visible window (80x25)
//   --buffer-rows N      rows of the screen buffer, from the window's top (the window's rows)
//   --buffer-columns N   columns of the screen buffer (the window's columns)
//   --window-left N      the window's left column in the buffer, from 0 (0)
//   --line ROW:TEXT      TEXT at the left edge of the window's row ROW, in the default attribute
//   --cursor COLUMN,ROW  where the cursor stands when the program starts (1,1)
//   --input-mode HEX     the console's input mode when the program starts
//   --output-mode HEX    the console's output mode when the program starts
//   --attributes HEX     the console's default attributes (07)
//   --stdin FILE, --stdout FILE, --stderr FILE   standard streams from and to files
//   --stdout-closed-pipe standard output into a pipe that nothing reads any more
//   --no-console         the program is started without any console
//   --keys COLUMN,ROW:KEY[+KEY...]   once the cursor stands there (COLUMN from the
//                        buffer's left edge, ROW from the window's top, both from 1),
//                        types the keys: Enter, Ctrl-C or a single character; in the
//                        order given
//   --show FILE          writes FILE's bytes to the console instead of running a program
//   --timeout-ms N       bound on each wait (10000)
//
// The driver starts itself again with CREATE_NO_WINDOW, which gives the new
// process a console without a window; that process does the work. Every wait
// is bounded, and a job object ends the program with the driver.
#include "quoted_word.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using newline_test::command_line::quoted;

struct Keys {
    COORD at;                // window-relative, from 1
    std::vector<WORD> keys;  // virtual-key codes
    std::vector<WCHAR> text; // the character of each key
};

struct Line {
    int row;
    std::string text;
};

struct Options {
    std::wstring dump;
    SHORT columns = 80;
    SHORT rows = 25;
    SHORT buffer_rows = 0;
    SHORT buffer_columns = 0;
    SHORT window_left = 0;
    std::vector<Line> lines;
    COORD cursor{1, 1};
    WORD attributes = 0x07;
    bool set_input_mode = false;
    DWORD input_mode = 0;
    bool set_output_mode = false;
    DWORD output_mode = 0;
    std::wstring stdin_file, stdout_file, stderr_file;
    bool stdout_closed_pipe = false;
    bool no_console = false;
    std::vector<Keys> keys;
    std::wstring show;
    DWORD timeout_ms = 10000;
    std::wstring command;
};

// The exit code of the driver in its console when it failed before any
// program ran in it: the console could not be set up, or the program not
// started.
constexpr int nothing_ran = 4;

[[noreturn]] void fail(const char* what, int exit_code = 2)
{
    std::fprintf(stderr, "console_driver: %s (error %lu)\n", what, GetLastError());
    std::exit(exit_code);
}

// Wine, now and then under load, fails to start a process that is to get a
// console of its own (CreateProcess fails with error 1359: the new process
// did not get through its start), or starts it without that console
// (CONOUT$ refused, error 6). Nothing has run yet, so the driver starts
// again in a new console.
[[noreturn]] void fail_before_the_run(const char* what)
{
    fail(what, nothing_ran);
}

std::string narrow(const std::wstring& wide)
{
    std::string s;
    for (const WCHAR c : wide)
        s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

Keys parse_keys(const std::wstring& value)
{
    Keys k{};
    int column = 0, row = 0;
    const std::size_t colon = value.find(L':');
    if (colon == std::wstring::npos || swscanf(value.c_str(), L"%d,%d", &column, &row) != 2)
        fail("--keys wants COLUMN,ROW:KEYS");
    k.at = {static_cast<SHORT>(column), static_cast<SHORT>(row)};
    std::wstring rest = value.substr(colon + 1);
    while (!rest.empty()) {
        const std::size_t plus = rest.find(L'+');
        const std::wstring key = rest.substr(0, plus);
        rest = plus == std::wstring::npos ? L"" : rest.substr(plus + 1);
        if (key == L"Enter") {
            k.keys.push_back(VK_RETURN);
            k.text.push_back(L'\r');
        } else if (key == L"Ctrl-C") {
            k.keys.push_back('C');
            k.text.push_back(0x03);
        } else if (key.size() == 1) {
            k.keys.push_back(static_cast<WORD>(VkKeyScanW(key[0]) & 0xFF));
            k.text.push_back(key[0]);
        } else {
            fail("unknown key");
        }
    }
    return k;
}

Options parse(int argc, wchar_t** argv, int first)
{
    Options o;
    int i = first;
    const auto value = [&]() -> std::wstring {
        if (i + 1 >= argc)
            fail("an option lacks its value");
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--") {
            for (int j = i + 1; j < argc; ++j)
                o.command += (o.command.empty() ? L"" : L" ") + quoted(argv[j]);
            break;
        }
        if (a == L"--dump") {
            o.dump = value();
        } else if (a == L"--size") {
            int c = 0, r = 0;
            if (swscanf(value().c_str(), L"%dx%d", &c, &r) != 2)
                fail("--size wants COLUMNSxROWS");
            o.columns = static_cast<SHORT>(c);
            o.rows = static_cast<SHORT>(r);
        } else if (a == L"--buffer-rows") {
            o.buffer_rows = static_cast<SHORT>(std::wcstol(value().c_str(), nullptr, 10));
        } else if (a == L"--buffer-columns") {
            o.buffer_columns = static_cast<SHORT>(std::wcstol(value().c_str(), nullptr, 10));
        } else if (a == L"--window-left") {
            o.window_left = static_cast<SHORT>(std::wcstol(value().c_str(), nullptr, 10));
        } else if (a == L"--line") {
            const std::wstring v = value();
            const std::size_t colon = v.find(L':');
            if (colon == std::wstring::npos)
                fail("--line wants ROW:TEXT");
            o.lines.push_back({std::stoi(v.substr(0, colon)), narrow(v.substr(colon + 1))});
        } else if (a == L"--cursor") {
            int c = 0, r = 0;
            if (swscanf(value().c_str(), L"%d,%d", &c, &r) != 2)
                fail("--cursor wants COLUMN,ROW");
            o.cursor = {static_cast<SHORT>(c), static_cast<SHORT>(r)};
        } else if (a == L"--attributes") {
            o.attributes = static_cast<WORD>(std::wcstoul(value().c_str(), nullptr, 16));
        } else if (a == L"--input-mode") {
            o.set_input_mode = true;
            o.input_mode = static_cast<DWORD>(std::wcstoul(value().c_str(), nullptr, 16));
        } else if (a == L"--output-mode") {
            o.set_output_mode = true;
            o.output_mode = static_cast<DWORD>(std::wcstoul(value().c_str(), nullptr, 16));
        } else if (a == L"--stdin") {
            o.stdin_file = value();
        } else if (a == L"--stdout") {
            o.stdout_file = value();
        } else if (a == L"--stdout-closed-pipe") {
            o.stdout_closed_pipe = true;
        } else if (a == L"--stderr") {
            o.stderr_file = value();
        } else if (a == L"--no-console") {
            o.no_console = true;
        } else if (a == L"--keys") {
            o.keys.push_back(parse_keys(value()));
        } else if (a == L"--show") {
            o.show = value();
        } else if (a == L"--timeout-ms") {
            o.timeout_ms = static_cast<DWORD>(std::wcstoul(value().c_str(), nullptr, 10));
        } else {
            fail("unknown option");
        }
    }
    if (o.dump.empty() || (o.command.empty() && o.show.empty()))
        fail("--dump and a program (or --show) are needed");
    if (o.buffer_rows < o.rows)
        o.buffer_rows = o.rows;
    if (o.buffer_columns < o.columns + o.window_left)
        o.buffer_columns = static_cast<SHORT>(o.columns + o.window_left);
    return o;
}

HANDLE open_console(const wchar_t* name)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        fail_before_the_run("no console");
    return h;
}

HANDLE open_file(const std::wstring& name, bool writing)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE h = CreateFileW(name.c_str(), writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        fail("cannot open a file for a standard stream");
    return h;
}

// The window at the buffer's top, from its column `window_left`, over a
// buffer of `buffer_columns` by `buffer_rows`; blank in the console's
// default attributes.
void lay_out(HANDLE out, const Options& o)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out, &info))
        fail_before_the_run("GetConsoleScreenBufferInfo");
    // The window must fit the buffer at every step: shrink it first.
    SMALL_RECT small{0, 0, static_cast<SHORT>(std::min<int>(o.columns, info.dwSize.X) - 1),
                     static_cast<SHORT>(std::min<int>(o.rows, info.dwSize.Y) - 1)};
    if (!SetConsoleWindowInfo(out, TRUE, &small))
        fail_before_the_run("SetConsoleWindowInfo (shrinking)");
    if (!SetConsoleScreenBufferSize(out, {o.buffer_columns, o.buffer_rows}))
        fail_before_the_run("SetConsoleScreenBufferSize");
    SMALL_RECT window{o.window_left, 0, static_cast<SHORT>(o.window_left + o.columns - 1),
                      static_cast<SHORT>(o.rows - 1)};
    if (!SetConsoleWindowInfo(out, TRUE, &window))
        fail_before_the_run("SetConsoleWindowInfo");
    SetConsoleTextAttribute(out, o.attributes);
    DWORD done = 0;
    const DWORD cells = static_cast<DWORD>(o.buffer_columns) * static_cast<DWORD>(o.buffer_rows);
    FillConsoleOutputCharacterW(out, L' ', cells, {0, 0}, &done);
    FillConsoleOutputAttribute(out, o.attributes, cells, {0, 0}, &done);
    for (const Line& line : o.lines) {
        WriteConsoleOutputCharacterA(out, line.text.data(), static_cast<DWORD>(line.text.size()),
                                     {0, static_cast<SHORT>(line.row - 1)}, &done);
    }
    if (!SetConsoleCursorPosition(out, {static_cast<SHORT>(o.cursor.X - 1), static_cast<SHORT>(o.cursor.Y - 1)}))
        fail_before_the_run("SetConsoleCursorPosition");
}

// The cursor, its column counted from 1 at the buffer's left edge, its row
// from 1 at the visible window's top: where the window stands across a
// wider buffer is the console's choice.
COORD cursor_in_window(HANDLE out)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out, &info);
    return {static_cast<SHORT>(info.dwCursorPosition.X + 1),
            static_cast<SHORT>(info.dwCursorPosition.Y - info.srWindow.Top + 1)};
}

// Keys go into the console's input as key presses. Ctrl-C is raised as the
// console raises it for the key press, for every process on the console:
// under wine, a Ctrl-C put into the input before the program's read begins
// raises no event, and that read then takes nothing that follows it.
void type(HANDLE in, const Keys& k)
{
    for (std::size_t i = 0; i < k.keys.size(); ++i) {
        if (k.text[i] == 0x03) {
            if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
                fail("GenerateConsoleCtrlEvent");
            continue;
        }
        INPUT_RECORD records[2]{};
        for (int r = 0; r < 2; ++r) {
            KEY_EVENT_RECORD& key = records[r].Event.KeyEvent;
            records[r].EventType = KEY_EVENT;
            key.bKeyDown = r == 0;
            key.wRepeatCount = 1;
            key.wVirtualKeyCode = k.keys[i];
            key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(k.keys[i], MAPVK_VK_TO_VSC));
            key.uChar.UnicodeChar = k.text[i];
        }
        DWORD written = 0;
        if (!WriteConsoleInputW(in, records, 2, &written))
            fail("WriteConsoleInputW");
    }
}

// What the test reads: one "name value..." line each, then the buffer's rows,
// each as its characters (non-ASCII as '?') and, on the next line, its
// attributes in hexadecimal, two digits a cell.
void dump(const Options& o, HANDLE out, HANDLE in, const std::string& outcome, DWORD exit_code)
{
    FILE* f = _wfopen(o.dump.c_str(), L"wb");
    if (!f)
        fail("cannot write the dump");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out, &info);
    DWORD input_mode = 0, output_mode = 0;
    GetConsoleMode(in, &input_mode);
    GetConsoleMode(out, &output_mode);
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(out, &cursor);
    std::fprintf(f, "outcome %s\n", outcome.c_str());
    std::fprintf(f, "exit %lx\n", exit_code);
    std::fprintf(f, "buffer %d %d\n", info.dwSize.X, info.dwSize.Y);
    std::fprintf(f, "window %d %d %d %d\n", info.srWindow.Left, info.srWindow.Top, info.srWindow.Right,
                 info.srWindow.Bottom);
    std::fprintf(f, "cursor %d %d %d\n", info.dwCursorPosition.X, info.dwCursorPosition.Y, cursor.bVisible ? 1 : 0);
    std::fprintf(f, "attributes %x\n", info.wAttributes);
    std::fprintf(f, "modes %lx %lx\n", input_mode, output_mode);
    // Rows are read many at a time, each read within the 64 KB that a
    // console read takes at most: a buffer of thousands of rows is read
    // back in a moment.
    const SHORT width = info.dwSize.X;
    const SHORT rows_per_read = static_cast<SHORT>(std::max(1, 16000 / width));
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows_per_read));
    for (SHORT top = 0; top < info.dwSize.Y; top = static_cast<SHORT>(top + rows_per_read)) {
        const SHORT rows = std::min<SHORT>(rows_per_read, static_cast<SHORT>(info.dwSize.Y - top));
        SMALL_RECT region{0, top, static_cast<SHORT>(width - 1), static_cast<SHORT>(top + rows - 1)};
        if (!ReadConsoleOutputW(out, cells.data(), {width, rows}, {0, 0}, &region))
            fail("ReadConsoleOutputW");
        for (SHORT y = 0; y < rows; ++y) {
            std::string characters, attributes;
            for (SHORT x = 0; x < width; ++x) {
                const CHAR_INFO& cell = cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                              static_cast<std::size_t>(x)];
                const WCHAR c = cell.Char.UnicodeChar;
                characters += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", cell.Attributes & 0xFF);
                attributes += hex;
            }
            std::fprintf(f, "%s\n%s\n", characters.c_str(), attributes.c_str());
        }
    }
    std::fclose(f);
}

// Waits, bounded, until the program ends or its cursor stands at `at`.
bool wait_for_cursor(HANDLE out, HANDLE program, COORD at, DWORD timeout_ms)
{
    const ULONGLONG until = GetTickCount64() + timeout_ms;
    while (GetTickCount64() < until) {
        const COORD now = cursor_in_window(out);
        if (now.X == at.X && now.Y == at.Y)
            return true;
        if (WaitForSingleObject(program, 5) == WAIT_OBJECT_0)
            return false;
    }
    return false;
}

BOOL WINAPI stay(DWORD)
{
    return TRUE;
}

int run_in_console(const Options& o)
{
    // The keys typed here include Ctrl-C, which the console signals to every
    // process on it: the driver stays. (A handler, not the flag that ignores
    // Ctrl-C: the program would inherit that.)
    SetConsoleCtrlHandler(stay, TRUE);
    const HANDLE out = open_console(L"CONOUT$");
    const HANDLE in = open_console(L"CONIN$");
    lay_out(out, o);
    if (o.set_input_mode && !SetConsoleMode(in, o.input_mode))
        fail_before_the_run("SetConsoleMode (input)");
    if (o.set_output_mode && !SetConsoleMode(out, o.output_mode))
        fail_before_the_run("SetConsoleMode (output)");

    if (!o.show.empty()) {
        const HANDLE file = open_file(o.show, false);
        char bytes[4096];
        DWORD n = 0, written = 0;
        while (ReadFile(file, bytes, sizeof bytes, &n, nullptr) && n > 0)
            WriteFile(out, bytes, n, &written, nullptr);
        dump(o, out, in, "shown", 0);
        return 0;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = o.stdin_file.empty() ? in : open_file(o.stdin_file, false);
    startup.hStdOutput = o.stdout_file.empty() ? out : open_file(o.stdout_file, true);
    if (o.stdout_closed_pipe) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE reader = nullptr;
        if (!CreatePipe(&reader, &startup.hStdOutput, &inherited, 0))
            fail("CreatePipe");
        CloseHandle(reader);
    }
    startup.hStdError = o.stderr_file.empty() ? out : open_file(o.stderr_file, true);
    // The program ends when the driver does, however that comes.
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    PROCESS_INFORMATION program{};
    std::wstring command = o.command;
    // A program without a console also gets no Ctrl-C from this one.
    const DWORD flags = o.no_console ? DETACHED_PROCESS : 0;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags | CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &program))
        fail_before_the_run("cannot start the program");
    AssignProcessToJobObject(job, program.hProcess);
    ResumeThread(program.hThread);

    std::string outcome = "ended";
    for (std::size_t i = 0; i < o.keys.size(); ++i) {
        if (!wait_for_cursor(out, program.hProcess, o.keys[i].at, o.timeout_ms)) {
            outcome = "keys " + std::to_string(i + 1) + " not typed: the cursor did not get there";
            break;
        }
        type(in, o.keys[i]);
    }
    DWORD exit_code = 0;
    if (WaitForSingleObject(program.hProcess, o.timeout_ms) != WAIT_OBJECT_0) {
        outcome = "timed out" + (outcome == "ended" ? std::string() : ", " + outcome);
        TerminateProcess(program.hProcess, 0xDEAD);
        WaitForSingleObject(program.hProcess, o.timeout_ms);
    }
    GetExitCodeProcess(program.hProcess, &exit_code);
    dump(o, out, in, outcome, exit_code);
    return 0;
}

// Runs this driver again in a console of its own without a window, to its
// end, and passes on its exit code.
int run_in_new_console(const Options& o)
{
    std::wstring command = GetCommandLineW();
    command += L" --in-console";
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &child)) {
        std::fprintf(stderr, "console_driver: cannot start the driver in a console of its own (error %lu)\n",
                     GetLastError());
        CloseHandle(job);
        return nothing_ran;
    }
    AssignProcessToJobObject(job, child.hProcess);
    ResumeThread(child.hThread);
    // Each of the child's waits is bounded; this bounds them all.
    const DWORD limit = o.timeout_ms * static_cast<DWORD>(o.keys.size() + 2) + 5000;
    DWORD code = 3;
    if (WaitForSingleObject(child.hProcess, limit) == WAIT_OBJECT_0)
        GetExitCodeProcess(child.hProcess, &code);
    else
        std::fprintf(stderr, "console_driver: the driver in its console did not end\n");
    // Whatever is left of it (its console, a program) ends with the job.
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(job);
    return static_cast<int>(code);
}

// As often as nothing could run in the new console, up to a few times.
int relaunch(const Options& o)
{
    constexpr int attempts = 3;
    int code = nothing_ran;
    for (int attempt = 1; attempt <= attempts && code == nothing_ran; ++attempt) {
        if (attempt > 1)
            std::fprintf(stderr, "console_driver: starting again in a new console\n");
        code = run_in_new_console(o);
    }
    return code;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        fail("CommandLineToArgvW");
    const bool in_console = argc > 1 && std::wstring(argv[argc - 1]) == L"--in-console";
    if (in_console)
        --argc;
    const Options o = parse(argc, argv, 1);
    return in_console ? run_in_console(o) : relaunch(o);
}
