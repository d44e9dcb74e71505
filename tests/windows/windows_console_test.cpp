// The real newline-test.exe on the Windows console: each run gets a console
// of its own from the console driver, which types the keys at the pauses and
// reads back the whole screen buffer, characters and attributes, and the
// cursor. The finished screens are the ones the terminal suites expect.
//
// Where wine's console is known to behave otherwise than Windows', the
// expectation says so at its place; the program is written for Windows.
#include "case_names.h"
#include "console_paths.h"
#include "support/expected_screen.h"
#include "support/program_texts.h"
#include "quoted_word.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace newline_test::e2e {
namespace {

using newline_test::cases::PrintTo;
using newline_test::command_line::quoted;

// The console's default attributes, unless a case says otherwise: light
// grey on black.
constexpr unsigned light_grey_on_black = 0x07;
// How Windows ends a process at Ctrl-C.
constexpr unsigned long control_c_exit = 0xC000013A;

// ---------------------------------------------------------------------------
// Files

class TempDir {
public:
    TempDir()
    {
        const std::wstring base = std::filesystem::temp_directory_path().wstring();
        for (unsigned n = 0; n < 1000; ++n) {
            path_ = base + L"newline-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(n);
            if (CreateDirectoryW(path_.c_str(), nullptr))
                return;
        }
        throw std::runtime_error("no temporary directory could be made");
    }
    ~TempDir()
    {
        for (const std::wstring& f : files_)
            DeleteFileW(f.c_str());
        RemoveDirectoryW(path_.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::wstring file(const wchar_t* name)
    {
        files_.push_back(path_ + L"\\" + name);
        return files_.back();
    }

private:
    std::wstring path_;
    std::vector<std::wstring> files_;
};

std::string read_file(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::wstring& path, std::string_view bytes)
{
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::wstring wide(std::string_view s)
{
    return {s.begin(), s.end()};
}

// ---------------------------------------------------------------------------
// What the driver reads back

// An attribute as a terminal's colours: the PC's colour numbers have blue
// in bit 0 and red in bit 2, the terminals' palette the other way round.
// The console's default attributes stand for the terminal's own colours.
Cell cell_of(char glyph, unsigned attribute, unsigned console_default)
{
    if (attribute == console_default)
        return {static_cast<unsigned char>(glyph), default_colour, default_colour};
    const auto palette = [](unsigned colour) {
        return static_cast<int>(((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2) | (colour & 8));
    };
    return {static_cast<unsigned char>(glyph), palette(attribute & 0x0F), palette(attribute >> 4)};
}

struct Dump {
    std::string outcome;
    unsigned long exit_code = 0;
    Size buffer;
    int window_left = 0, window_top = 0, window_right = 0, window_bottom = 0;
    Position cursor; // in the buffer, from 1
    bool cursor_visible = false;
    unsigned attributes = 0;
    unsigned long input_mode = 0, output_mode = 0;
    std::vector<std::string> characters, cell_attributes;

    Size window_size() const { return {window_right - window_left + 1, window_bottom - window_top + 1}; }

    // Buffer rows `first` to `first + size.rows - 1` (from 1), from buffer
    // column `left` (from 0), the cursor counted from their top-left cell.
    Screen rows(int first, Size size, int left) const
    {
        Screen screen(size);
        for (int row = 1; row <= size.rows; ++row) {
            const std::size_t y = static_cast<std::size_t>(first + row - 2);
            for (int column = 1; column <= size.columns; ++column) {
                const std::size_t x = static_cast<std::size_t>(left + column - 1);
                const unsigned attribute = std::stoul(cell_attributes.at(y).substr(2 * x, 2), nullptr, 16);
                screen.at({column, row}) = cell_of(characters.at(y).at(x), attribute, attributes);
            }
        }
        screen.cursor = {cursor.column - left, cursor.row - first + 1};
        return screen;
    }

    // The visible window, as the user sees it.
    Screen window() const { return rows(window_top + 1, window_size(), window_left); }
    // The window's rows across the buffer's whole width: the lines, as
    // wide as the console's own output takes them, wherever the window
    // stands across a wider buffer.
    Screen lines() const { return rows(window_top + 1, {buffer.columns, window_size().rows}, 0); }
    // Everything from the buffer's top to the window's bottom, whole lines:
    // the scrollback and the window.
    Screen down_to_window() const { return rows(1, {buffer.columns, window_bottom + 1}, 0); }
};

Dump parse_dump(const std::string& text)
{
    Dump d;
    std::istringstream in(text);
    std::string word;
    in >> word;
    std::getline(in >> std::ws, d.outcome);
    in >> word >> std::hex >> d.exit_code >> std::dec;
    in >> word >> d.buffer.columns >> d.buffer.rows;
    in >> word >> d.window_left >> d.window_top >> d.window_right >> d.window_bottom;
    int visible = 0;
    in >> word >> d.cursor.column >> d.cursor.row >> visible;
    ++d.cursor.column;
    ++d.cursor.row;
    d.cursor_visible = visible != 0;
    in >> word >> std::hex >> d.attributes;
    in >> word >> d.input_mode >> d.output_mode >> std::dec;
    in.ignore(1);
    std::string characters, attributes;
    while (std::getline(in, characters) && std::getline(in, attributes)) {
        d.characters.push_back(characters);
        d.cell_attributes.push_back(attributes);
    }
    return d;
}

// ---------------------------------------------------------------------------
// Runs

struct Keys {
    Position at; // where the cursor stands, in the window, when they are typed
    std::string keys;
};

// A window narrower than its buffer, `left` columns from the buffer's left edge.
struct View {
    int columns = 0; // 0: the buffer's width
    int left = 0;
};

// The console's modes as a run finds them; unset, the console's own.
struct Modes {
    std::optional<unsigned long> input{};
    std::optional<unsigned long> output{};
};

struct ConsoleRun {
    std::vector<std::string> arguments{};
    Size size{80, 25}; // the buffer's columns, the window's rows
    int buffer_rows = 0; // 0: as many as the window has
    View view{};
    unsigned attributes = light_grey_on_black; // the console's default
    std::vector<std::string> lines{}; // on the window's first rows
    Position cursor{1, 1};
    Modes modes{};
    std::optional<std::string> input{}; // standard input from a file with these bytes
    bool output_to_file = false;
    bool output_to_closed_pipe = false;
    bool errors_to_file = false;
    bool no_console = false;
    std::vector<Keys> keys{};
};

struct Result {
    Dump dump;
    std::string output;
    std::string errors;
};

// Runs the driver and waits for it, bounded: its own waits are bounded too.
std::string drive(const std::wstring& arguments, TempDir& dir)
{
    const std::wstring dump = dir.file(L"dump");
    std::wstring command = quoted(wide(CONSOLE_DRIVER)) + L" --dump " + quoted(dump) + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION driver{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &driver)) {
        ADD_FAILURE() << "the console driver did not start, error " << GetLastError();
        return {};
    }
    const bool ended = WaitForSingleObject(driver.hProcess, 60000) == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(driver.hProcess, &code);
    if (!ended)
        TerminateProcess(driver.hProcess, 1);
    CloseHandle(driver.hThread);
    CloseHandle(driver.hProcess);
    EXPECT_TRUE(ended) << "the console driver did not end";
    EXPECT_EQ(code, 0u) << "the console driver failed";
    return read_file(dump);
}

Result run(const ConsoleRun& r)
{
    TempDir dir;
    const int window_columns = r.view.columns > 0 ? r.view.columns : r.size.columns;
    std::wstring arguments = L"--size " + std::to_wstring(window_columns) + L"x" + std::to_wstring(r.size.rows);
    arguments += L" --buffer-columns " + std::to_wstring(r.size.columns);
    arguments += L" --window-left " + std::to_wstring(r.view.left);
    if (r.buffer_rows > 0)
        arguments += L" --buffer-rows " + std::to_wstring(r.buffer_rows);
    for (std::size_t i = 0; i < r.lines.size(); ++i)
        arguments += L" --line " + quoted(std::to_wstring(i + 1) + L":" + wide(r.lines[i]));
    arguments += L" --cursor " + std::to_wstring(r.cursor.column) + L"," + std::to_wstring(r.cursor.row);
    wchar_t attributes[16];
    swprintf(attributes, 16, L"%x", r.attributes);
    arguments += L" --attributes " + std::wstring(attributes);
    const auto mode = [&](const wchar_t* option, std::optional<unsigned long> value) {
        if (!value)
            return;
        wchar_t hex[16];
        swprintf(hex, 16, L"%lx", *value);
        arguments += option + std::wstring(hex);
    };
    mode(L" --input-mode ", r.modes.input);
    mode(L" --output-mode ", r.modes.output);
    if (r.input) {
        const std::wstring input = dir.file(L"input");
        write_file(input, *r.input);
        arguments += L" --stdin " + quoted(input);
    }
    const std::wstring output = dir.file(L"output");
    if (r.output_to_file)
        arguments += L" --stdout " + quoted(output);
    if (r.output_to_closed_pipe)
        arguments += L" --stdout-closed-pipe";
    const std::wstring errors = dir.file(L"errors");
    if (r.errors_to_file)
        arguments += L" --stderr " + quoted(errors);
    if (r.no_console)
        arguments += L" --no-console";
    for (const Keys& k : r.keys) {
        arguments += L" --keys " + std::to_wstring(k.at.column) + L"," + std::to_wstring(k.at.row) + L":" +
                     wide(k.keys);
    }
    arguments += L" -- " + quoted(wide(NEWLINE_TEST_BINARY));
    for (const std::string& a : r.arguments)
        arguments += L" " + quoted(wide(a));

    Result result;
    result.dump = parse_dump(drive(arguments, dir));
    result.output = read_file(output);
    result.errors = read_file(errors);
    return result;
}

// Bytes shown on a console of `size` by writing them to it, as a program's
// standard output would be.
Screen shown_on_console(std::string_view bytes, Size size)
{
    TempDir dir;
    const std::wstring file = dir.file(L"shown");
    write_file(file, bytes);
    const std::wstring arguments =
        L"--size " + std::to_wstring(size.columns) + L"x" + std::to_wstring(size.rows) + L" --show " + quoted(file);
    return parse_dump(drive(arguments, dir)).window();
}

// Where a pause waits, in the window of a run that started on `start_row`:
// a run on the bottom row stays there, everything scrolling up.
Position pause_at(Position pause, int start_row, Size size)
{
    return {pause.column, std::min(start_row + pause.row, size.rows)};
}

bool under_wine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// What every run leaves as it found it.
void expect_console_left_alone(const Dump& d, unsigned attributes = light_grey_on_black, const Modes& modes = {})
{
    EXPECT_EQ(d.attributes, attributes) << "the console's default attributes changed";
    EXPECT_TRUE(d.cursor_visible);
    if (modes.input) {
        EXPECT_EQ(d.input_mode, *modes.input) << "the console's input mode changed";
    }
    if (modes.output) {
        EXPECT_EQ(d.output_mode, *modes.output) << "the console's output mode changed";
    }
}

// ---------------------------------------------------------------------------
// The finished screen, by where the run starts and how big the console is.

Layout worked(int columns)
{
    return enter_at_each_pause(columns);
}

// Pause 1 answered with "x" and Enter: pause 2 takes the LF left over.
Layout one_character(int columns)
{
    return echoed_at_pause_1(pause_2_takes_leftover(enter_at_each_pause(columns)), "x");
}

// A run on the console; each row of the table says only how it differs
// from a run at the top of an 80 by 25 console in its own modes and
// colours, Enter pressed at each pause.
struct ConsoleCase {
    const char* name;
    Size size{80, 25}; // the buffer's columns, the window's rows
    int buffer_rows = 0; // 0: as many as the window has
    int start_row = 1;
    std::string_view prompt{}; // on the start row, before the run
    Layout (*layout)(int columns) = worked;
    std::string_view at_pause_1 = "Enter";
    unsigned attributes = light_grey_on_black;
    View view{};
    Modes modes{};
};

// Lines that were on the screen before a run that starts on the bottom row.
const std::vector<std::string> earlier = {"C:\\> rem lines from before", "C:\\> newline-test"};

// The window's rows before the run: as much of `earlier` as fits right above
// the bottom row.
std::vector<std::string> above_bottom_row(Size size)
{
    const std::size_t above = static_cast<std::size_t>(size.rows - 1);
    std::vector<std::string> lines(above - std::min(above, earlier.size()));
    lines.insert(lines.end(), earlier.end() - static_cast<std::ptrdiff_t>(above - lines.size()), earlier.end());
    return lines;
}

// A run from the bottom row of a window at the top of a taller buffer: the
// window moves down at each scroll, and nothing leaves the buffer. (Under
// wine the echo of Enter on the window's bottom row takes the cursor below
// the window and leaves the window where it was; the next console write
// brings the window to the cursor, as Windows' own echo does.) So the
// buffer, from its top to the window's bottom, holds the run as it would
// stand on a screen that tall, with the rows that the console route
// scrolled in as light cyan spaces.
Screen with_scrollback(const Layout& layout, Size size, const std::vector<std::string>& lines)
{
    Screen screen({size.columns, size.rows + layout.end.row});
    for (std::size_t i = 0; i < lines.size(); ++i)
        paint(screen, static_cast<int>(i) + 1, 1, lines[i], Ink::plain);
    for (const int row : layout.scrolled_in)
        paint(screen, size.rows + row, 1, std::string(static_cast<std::size_t>(size.columns), ' '), Ink::console);
    for (const Text& t : layout.texts)
        paint(screen, size.rows + t.row, t.column, t.text, t.ink);
    screen.cursor = {layout.end.column, size.rows + layout.end.row};
    return screen;
}

// A run from row `start` that goes down past the bottom row at its very
// end, by standard output's last line end: the screen scrolls that far.
Screen from_row_within(const Layout& layout, Size size, int start)
{
    const int below = std::max(start + layout.end.row - size.rows, 0);
    const Screen tall = from_row(layout, {size.columns, size.rows + below}, start);
    Screen screen(size);
    std::copy(tall.cells.begin() + below * size.columns, tall.cells.end(), screen.cells.begin());
    screen.cursor = {tall.cursor.column, tall.cursor.row - below};
    return screen;
}

// Windows fills the rows that its own output (standard output, the echo)
// scrolls in with the console's default attributes; wine with light grey
// on black, whatever they are. The blanks of those rows are shown so.
void as_wine_scrolls_in(Screen& screen, const Layout& layout, int start, unsigned attributes)
{
    if (attributes == light_grey_on_black)
        return;
    for (int row = 1; row <= layout.end.row; ++row) {
        if (std::find(layout.scrolled_in.begin(), layout.scrolled_in.end(), row) != layout.scrolled_in.end())
            continue;
        std::vector<bool> written(static_cast<std::size_t>(screen.size.columns) + 1);
        for (const Text& t : layout.texts) {
            for (std::size_t i = 0; t.row == row && i < t.text.size(); ++i)
                written[static_cast<std::size_t>(t.column) + i] = true;
        }
        for (int column = 1; column <= screen.size.columns; ++column) {
            if (!written[static_cast<std::size_t>(column)])
                screen.at({column, start + row}) = cell_of(' ', light_grey_on_black, attributes);
        }
    }
}

class FinishedScreen : public testing::TestWithParam<ConsoleCase> {};

TEST_P(FinishedScreen, IsLaidOutAlikeOnBothPaths)
{
    const ConsoleCase& c = GetParam();
    const Layout layout = c.layout(c.size.columns);
    const bool bottom = c.start_row == c.size.rows;
    const bool scrollback = c.buffer_rows > c.size.rows;

    ConsoleRun r{.size = c.size,
                 .buffer_rows = c.buffer_rows,
                 .view = c.view,
                 .attributes = c.attributes,
                 .cursor = {1, c.start_row},
                 .modes = c.modes};
    if (bottom)
        r.lines = above_bottom_row(c.size);
    if (!c.prompt.empty()) {
        r.lines.assign(static_cast<std::size_t>(c.start_row - 1), "");
        r.lines.emplace_back(c.prompt);
        r.cursor.column = static_cast<int>(c.prompt.size()) + 1;
    }
    r.keys = {{pause_at(layout.pause_1, c.start_row, c.size), std::string(c.at_pause_1)}};
    if (c.at_pause_1 == "Enter")
        r.keys.push_back({pause_at(layout.pause_2, c.start_row, c.size), "Enter"});

    Screen expected = scrollback ? with_scrollback(layout, c.size, r.lines)
                      : bottom   ? from_bottom(layout, c.size, r.lines)
                                 : from_row_within(layout, c.size, c.start_row);
    if (bottom && !scrollback && under_wine())
        as_wine_scrolls_in(expected, layout, c.size.rows - layout.end.row, c.attributes);
    std::vector<Screen> finished;
    console_paths::on_both([&](const std::vector<std::string>& arguments) {
        r.arguments = arguments;
        const Result result = run(r);
        const Dump& d = result.dump;
        ASSERT_EQ(d.outcome, "ended");
        EXPECT_EQ(d.exit_code, 0u);
        expect_console_left_alone(d, c.attributes, c.modes);
        ASSERT_EQ(d.buffer.columns, c.size.columns);
        ASSERT_EQ(d.window_size(), (Size{c.view.columns > 0 ? c.view.columns : c.size.columns, c.size.rows}));
        if (scrollback) {
            // What scrolled off the window's top is still in the buffer above it.
            EXPECT_EQ(d.window_top, layout.end.row);
            finished.push_back(d.down_to_window());
        } else {
            finished.push_back(d.lines());
        }
        EXPECT_TRUE(same_screen(expected, finished.back()));
        // Blanks too keep their attribute: the rows that the console route
        // scrolls in are light cyan on black, the others the console's own.
        EXPECT_EQ(expected, finished.back());
    });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(finished[0], finished[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Console, FinishedScreen,
    testing::Values(ConsoleCase{.name = "Top80"},
                    ConsoleCase{.name = "Top40", .size = {40, 25}},
                    ConsoleCase{.name = "MidRow80", .prompt = "$ ", .layout = after_prompt},
                    ConsoleCase{.name = "MidRow40", .size = {40, 25}, .prompt = "$ ", .layout = after_prompt},
                    ConsoleCase{.name = "BottomRow80", .start_row = 25},
                    ConsoleCase{.name = "BottomRow40", .size = {40, 25}, .start_row = 25},
                    ConsoleCase{.name = "BottomRowWithScrollback80", .buffer_rows = 100, .start_row = 25},
                    ConsoleCase{.name = "BottomRowWithScrollback40",
                                .size = {40, 25},
                                .buffer_rows = 100,
                                .start_row = 25},
                    ConsoleCase{.name = "BottomRowWithScrollback9001Rows80", .buffer_rows = 9001, .start_row = 25},
                    ConsoleCase{.name = "OneCharacterAtPause1", .layout = one_character, .at_pause_1 = "x+Enter"},
                    // Standard output and the echo show in the console's
                    // own colours, here bright white on blue, black on
                    // white, yellow on red and black on black.
                    ConsoleCase{.name = "BottomRowInTheConsolesColours80", .start_row = 25, .attributes = 0x1F},
                    ConsoleCase{.name = "BottomRowBlackOnWhite80", .start_row = 25, .attributes = 0xF0},
                    ConsoleCase{.name = "BottomRowYellowOnRed40",
                                .size = {40, 25},
                                .start_row = 25,
                                .attributes = 0x4E},
                    ConsoleCase{.name = "BottomRowBlackOnBlack80", .start_row = 25, .attributes = 0x00},
                    // A console one row high: every move down blanks the row.
                    ConsoleCase{.name = "OneRow80", .size = {80, 1}},
                    // A buffer wider than its window: a line runs from the
                    // buffer's left edge to its right, as the console's own
                    // output takes it, wherever the window stands.
                    ConsoleCase{.name = "WindowNarrowerThanItsBuffer",
                                .prompt = "$ ",
                                .layout = after_prompt,
                                .view = {40, 0}},
                    ConsoleCase{.name = "WindowScrolledRightAcrossItsBuffer",
                                .prompt = "$ ",
                                .layout = after_prompt,
                                .view = {40, 40}},
                    // Modes that an earlier program left: what the pauses and
                    // standard output need is set while they need it.
                    ConsoleCase{.name = "OutputModeNone80", .modes = {.output = 0}},
                    ConsoleCase{.name = "OutputModeProcessedWithoutWrap40",
                                .size = {40, 25},
                                .modes = {.output = ENABLE_PROCESSED_OUTPUT}},
                    ConsoleCase{.name = "InputModeNone80", .modes = {.input = 0}},
                    ConsoleCase{.name = "InputModeExtendedFlags80", .modes = {.input = 0x87}},
                    ConsoleCase{.name = "InputModeVirtualTerminal80", .modes = {.input = 0x207}}),
    cases::by_name);

// ---------------------------------------------------------------------------
// Standard input from a file: neither pause waits, whatever the file holds.

struct InputCase {
    const char* name;
    std::string_view contents;
    Size size = {80, 25};
    // Standard output to a file as well: the console route alone is shown.
    bool output_to_file = false;
};

class InputFromFile : public testing::TestWithParam<InputCase> {};

TEST_P(InputFromFile, NeitherPauseWaits)
{
    const InputCase& c = GetParam();
    const Layout layout = c.output_to_file ? console_route_only(without_echo(), {42, 10}) : without_echo();
    // A console one row high shows the run's last row, and each move down
    // of the console route has blanked that row in light cyan first.
    const Screen expected = c.size.rows == 1 ? from_bottom(layout, c.size, {}) : from_row(layout, c.size, 1);
    std::vector<Screen> finished;
    console_paths::on_both([&](const std::vector<std::string>& arguments) {
        const Result result = run({.arguments = arguments,
                                   .size = c.size,
                                   .input = std::string(c.contents),
                                   .output_to_file = c.output_to_file});
        ASSERT_EQ(result.dump.outcome, "ended");
        EXPECT_EQ(result.dump.exit_code, 0u);
        expect_console_left_alone(result.dump);
        if (c.output_to_file) {
            EXPECT_EQ(result.output, standard_output_bytes);
        }
        finished.push_back(result.dump.window());
        EXPECT_TRUE(same_screen(expected, finished.back()));
        EXPECT_EQ(expected, finished.back());
    });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(finished[0], finished[1]);
}

INSTANTIATE_TEST_SUITE_P(Input, InputFromFile,
                         testing::Values(InputCase{"TwoLines", "yes\r\nno\r\n"}, InputCase{"Empty", ""},
                                         InputCase{"CtrlZAfterOneCharacter", std::string_view("a\x1a b", 4)},
                                         InputCase{"OneRowWithOutputToFile", "\r\n\r\n", {80, 1}, true}),
                         cases::by_name);

// ---------------------------------------------------------------------------
// Standard output to a file: the console phase alone is shown, and the file
// gets the same bytes as on any other system.

TEST(OutputToFile, HoldsTheStandardOutputTextsWithCrLf)
{
    const Layout worked_80 = enter_at_each_pause(80);
    const Screen expected = from_row(console_route_only(worked_80, {1, 11}), {80, 25}, 1);
    std::vector<Screen> finished;
    console_paths::on_both([&](const std::vector<std::string>& arguments) {
        // Pause 2 still waits: standard input is the console. It waits
        // right after the console route's last sentence.
        const Result result = run({.arguments = arguments,
                                   .output_to_file = true,
                                   .errors_to_file = true,
                                   .keys = {{pause_at(worked_80.pause_1, 1, {80, 25}), "Enter"}, {{42, 11}, "Enter"}}});
        ASSERT_EQ(result.dump.outcome, "ended");
        EXPECT_EQ(result.dump.exit_code, 0u);
        expect_console_left_alone(result.dump);
        EXPECT_EQ(result.output, standard_output_bytes);
        EXPECT_EQ(result.errors, "");
        finished.push_back(result.dump.window());
        EXPECT_TRUE(same_screen(expected, finished.back()));
        EXPECT_EQ(expected, finished.back());
    });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(finished[0], finished[1]);
}

// Standard output that cannot be written: the run still goes to its end,
// then says so on standard error and in its exit status.
struct FailureCase {
    const char* name;
    // Standard error on the console too, in the output mode that an
    // earlier program left; unset, the console's own.
    bool errors_on_console = false;
    std::optional<unsigned long> output_mode{};
};

class OutputFails : public testing::TestWithParam<FailureCase> {};

TEST_P(OutputFails, RunEndsWithStatus1AndTheReasonOnStandardError)
{
    const FailureCase& c = GetParam();
    const Layout worked_80 = enter_at_each_pause(80);
    const Screen console_route = from_row(console_route_only(worked_80, {1, 11}), {80, 25}, 1);
    const ConsoleRun r{.output_to_closed_pipe = true,
                       .errors_to_file = true,
                       .keys = {{pause_at(worked_80.pause_1, 1, {80, 25}), "Enter"}, {{42, 11}, "Enter"}}};
    console_paths::on_both([&](const std::vector<std::string>& arguments) {
        ConsoleRun to_file = r;
        to_file.arguments = arguments;
        const Result result = run(to_file);
        ASSERT_EQ(result.dump.outcome, "ended");
        EXPECT_EQ(result.dump.exit_code, 1u);
        // One line, in the system's words (wine's are its own).
        constexpr std::string_view start = "newline-test: standard output: ";
        EXPECT_EQ(result.errors.substr(0, start.size()), start) << result.errors;
        EXPECT_GT(result.errors.size(), start.size() + 2) << result.errors;
        EXPECT_EQ(result.errors.find("\r\n"), result.errors.size() - 2) << result.errors;
        EXPECT_TRUE(same_screen(console_route, result.dump.window()));
        if (!c.errors_on_console)
            return;

        // On the console the line stands below the console route's texts,
        // and the cursor at the start of the next row.
        ConsoleRun on_console = to_file;
        on_console.errors_to_file = false;
        on_console.modes.output = c.output_mode;
        const Result shown = run(on_console);
        ASSERT_EQ(shown.dump.outcome, "ended");
        EXPECT_EQ(shown.dump.exit_code, 1u);
        expect_console_left_alone(shown.dump, light_grey_on_black, on_console.modes);
        Screen expected = console_route;
        paint(expected, expected.cursor.row, 1, result.errors.substr(0, result.errors.size() - 2), Ink::plain);
        ++expected.cursor.row;
        EXPECT_TRUE(same_screen(expected, shown.dump.window()));
    });
}

INSTANTIATE_TEST_SUITE_P(Errors, OutputFails,
                         testing::Values(FailureCase{"ToFile"}, FailureCase{"OnTheConsole", true},
                                         FailureCase{"OnAConsoleWithoutProcessedOutput", true, 0}),
                         cases::by_name);

// ---------------------------------------------------------------------------
// Ctrl-C at a pause ends the run the Windows way. The console started in a
// mode without line input and echo, which the pause needs: it gets that
// mode back.

struct BreakCase {
    const char* name;
    bool output_to_file;
    Position pause;
    Layout shown;
};

// Writes 1 to 4, the cursor below the end of "More text".
Layout up_to_pause_1()
{
    Layout layout = enter_at_each_pause(80);
    std::erase_if(layout.texts, [&](const Text& t) { return t.row >= layout.pause_1.row; });
    layout.end = layout.pause_1;
    return layout;
}

class CtrlC : public testing::TestWithParam<BreakCase> {};

TEST_P(CtrlC, EndsTheRunWithTheConsolesModeBack)
{
    const BreakCase& c = GetParam();
    constexpr unsigned long processed_input_only = ENABLE_PROCESSED_INPUT;
    const Screen expected = from_row(c.shown, {80, 25}, 1);
    console_paths::on_both([&](const std::vector<std::string>& arguments) {
        ConsoleRun r{
            .arguments = arguments, .modes = {.input = processed_input_only}, .output_to_file = c.output_to_file};
        if (c.pause.row > 8)
            r.keys.push_back({{75, 8}, "Enter"});
        r.keys.push_back({c.pause, "Ctrl-C"});
        const Result result = run(r);
        ASSERT_EQ(result.dump.outcome, "ended");
        // Wine's own Ctrl-C handler, the one after the program's, ends the
        // process with exit code 0; Windows' with STATUS_CONTROL_C_EXIT.
        EXPECT_EQ(result.dump.exit_code, under_wine() ? 0 : control_c_exit);
        EXPECT_EQ(result.dump.input_mode, processed_input_only);
        expect_console_left_alone(result.dump);
        // Standard output's buffer is lost, as with any process that
        // Ctrl-C ends.
        EXPECT_EQ(result.output, "");
        const Screen finished = result.dump.window();
        EXPECT_TRUE(same_screen(expected, finished));
        EXPECT_EQ(expected, finished);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Break, CtrlC,
    testing::Values(BreakCase{"AtPause1", false, {75, 8}, up_to_pause_1()},
                    BreakCase{"AtPause2WithOutputToFile", true, {42, 11},
                              console_route_only(enter_at_each_pause(80), {42, 10})}),
    cases::by_name);

// ---------------------------------------------------------------------------
// --help, -h and --version as the only word: an answer on standard output,
// in text mode, and no run. Any other words start a run.

struct QuestionCase {
    const char* name;
    std::vector<std::string> words;
    std::string_view answer_starts;
    // The answer also written to a console of this size in this output
    // mode, left by an earlier program.
    std::optional<unsigned long> output_mode{};
    Size size = {80, 25};
};

class Question : public testing::TestWithParam<QuestionCase> {};

TEST_P(Question, IsAnsweredWithoutARun)
{
    const QuestionCase& c = GetParam();
    const Result result = run({.arguments = c.words, .output_to_file = true, .errors_to_file = true});
    ASSERT_EQ(result.dump.outcome, "ended");
    EXPECT_EQ(result.dump.exit_code, 0u);
    EXPECT_EQ(result.output.substr(0, c.answer_starts.size()), c.answer_starts);
    EXPECT_EQ(result.output.substr(result.output.size() - 2), "\r\n");
    for (std::size_t lf = result.output.find('\n'); lf != std::string::npos; lf = result.output.find('\n', lf + 1))
        EXPECT_EQ(result.output[lf - 1], '\r') << "an LF without its CR at byte " << lf;
    EXPECT_EQ(result.errors, "");
    // Nothing on the console.
    EXPECT_EQ(result.dump.window(), Screen({80, 25}));
    if (!c.output_mode)
        return;

    // On the console the answer shows as lines, as the console shows them
    // in its usual modes, and the console keeps the mode it had.
    const Screen expected = shown_on_console(result.output, c.size);
    const Result on_console = run({.arguments = c.words, .size = c.size, .modes = {.output = c.output_mode}});
    ASSERT_EQ(on_console.dump.outcome, "ended");
    EXPECT_EQ(on_console.dump.exit_code, 0u);
    expect_console_left_alone(on_console.dump, light_grey_on_black, {.output = c.output_mode});
    EXPECT_TRUE(same_screen(expected, on_console.dump.window()));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Question,
    testing::Values(QuestionCase{"Help", {"--help"}, "Usage: newline-test [ARGUMENT]...\r\n"},
                    QuestionCase{"ShortHelp", {"-h"}, "Usage: newline-test [ARGUMENT]...\r\n"},
                    QuestionCase{"Version", {"--version"}, "newline-test " NEWLINE_TEST_VERSION "\r\n"},
                    QuestionCase{"HelpWithoutProcessedOutput", {"--help"}, "Usage: ", 0},
                    QuestionCase{"VersionWithoutProcessedOutput", {"--version"}, "newline-test ", 0},
                    QuestionCase{"HelpWithoutWrapAt40", {"--help"}, "Usage: ", ENABLE_PROCESSED_OUTPUT, {40, 25}}),
    cases::by_name);

// Three words, "--help" the first of them: a run like any other with words.
TEST(CommandLine, MoreWordsStartARun)
{
    const Screen expected = from_row(without_echo(), {80, 25}, 1);
    const Result result = run({.arguments = {"--help", "two words", "three"}, .input = ""});
    ASSERT_EQ(result.dump.outcome, "ended");
    EXPECT_EQ(result.dump.exit_code, 0u);
    EXPECT_EQ(expected, result.dump.window());
}

// ---------------------------------------------------------------------------
// No console at all: the console route goes to standard error as plain text.

TEST(NoConsole, RunEndsWithTheConsoleRouteOnStandardError)
{
    // Without a console to read, the console takes an 80 by 25 screen with
    // the cursor at its top-left corner.
    Screen expected = from_row(console_route_only(without_echo(), {42, 10}), {80, 25}, 1);
    for (Cell& cell : expected.cells)
        cell.foreground = cell.background = default_colour;
    std::vector<Screen> shown;
    console_paths::on_both([&](const std::vector<std::string>& arguments) {
        const Result result = run({.arguments = arguments,
                                   .input = "",
                                   .output_to_file = true,
                                   .errors_to_file = true,
                                   .no_console = true});
        ASSERT_EQ(result.dump.outcome, "ended");
        EXPECT_EQ(result.dump.exit_code, 0u);
        EXPECT_EQ(result.output, standard_output_bytes);
        // What went to standard error, shown on a console of that size.
        shown.push_back(shown_on_console(result.errors, {80, 25}));
        EXPECT_TRUE(same_screen(expected, shown.back()));
    });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(shown[0], shown[1]);
}

} // namespace
} // namespace newline_test::e2e
