// What the program sends to the terminal, counted from the bytes that reach
// a terminal emulator: how often it asks where the cursor is, and whether
// the console route sends anything that changes nothing.
#include "bytes_session.h"
#include "case_names.h"
#include "console_paths.h"
#include "files.h"
#include "program.h"
#include "program_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace newline_test::bytes {
namespace {

using newline_test::cases::PrintTo;

using e2e::console_texts;

int console_characters()
{
    int characters = 0;
    for (const std::string_view text : console_texts)
        characters += static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c != '\n' && c != '\r'; }));
    return characters;
}

std::vector<std::string> composed() { return console_paths::composed.arguments; }
std::vector<std::string> character_at_a_time() { return console_paths::character_at_a_time.arguments; }

Session interactive(std::vector<std::string> arguments)
{
    Session s;
    s.binary = e2e::program;
    s.arguments = std::move(arguments);
    return s;
}

// Each sequence that changed nothing, at the end of what came just before it.
std::string changing_nothing(const Recording& r, Kind kind)
{
    std::string listed;
    for (std::size_t i = 0; i < r.sequences.size(); ++i) {
        const Sequence& s = r.sequences[i];
        if (s.origin != Origin::program || s.kind != kind || !s.changed_nothing)
            continue;
        std::string context;
        for (std::size_t j = i >= 4 ? i - 4 : 0; j <= i; ++j)
            context += r.sequences[j].bytes;
        listed += "\n  #" + std::to_string(i) + ", at the end of: ";
        for (const char c : context)
            listed += c == '\x1b' ? std::string("ESC") : c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    }
    return listed;
}

// A run that ended by itself, in time, and showed the console's texts: a
// count of queries says nothing about a run that never got going.
void expect_complete_run(const Recording& r)
{
    EXPECT_TRUE(r.in_time);
    EXPECT_EQ(r.problem, "");
    EXPECT_TRUE(r.exit_status.has_value());
    EXPECT_GE(count(r.sequences, Origin::program, Kind::glyph), console_characters());
}

struct QueryCase {
    const char* name;
    Session session;
    int at_most;
};

Session with(Session s, auto change)
{
    change(s);
    return s;
}

class CursorQueries : public testing::TestWithParam<QueryCase> {};

TEST_P(CursorQueries, StayWithinTheirBound)
{
    const QueryCase& c = GetParam();
    const Recording r = record(c.session);
    expect_complete_run(r);
    EXPECT_LE(queries(r), c.at_most);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CursorQueries,
    testing::Values(
        // Where the run starts and after the echo at pause 1; pause 2 is
        // followed by standard output only.
        QueryCase{"InteractiveCharacterAtATime", interactive(character_at_a_time()), 2},
        QueryCase{"InteractiveComposed", interactive(composed()), 2},
        QueryCase{"OutputToFile", with(interactive(composed()), [](Session& s) { s.output = Stream::file; }), 2},
        // Pause 2 takes the rest of pause 1's line without waiting.
        QueryCase{"LineTypedAhead", with(interactive(composed()), [](Session& s) { s.typed_lines = {"ab\r"}; }), 2},
        QueryCase{"SixtyRowScreen", with(interactive(composed()), [](Session& s) { s.rows = 60; }), 2},
        // A terminal that took no answer within the wait is not asked again.
        QueryCase{"TerminalNeverAnswers",
                  with(interactive(composed()), [](Session& s) { s.answers_queries = false; }), 1},
        QueryCase{"DumbTerminal",
                  with(interactive(composed()), [](Session& s) { s.environment = {"TERM=dumb"}; }), 0},
        QueryCase{"TermUnset", with(interactive(composed()), [](Session& s) { s.environment = {}; }), 0},
        QueryCase{"NoControllingTerminal",
                  with(interactive(composed()),
                       [](Session& s) {
                           s.terminal = Terminal::open_only;
                           s.input = Stream::file;
                       }),
                  0},
        QueryCase{"NoTerminalAtAll",
                  with(interactive(composed()),
                       [](Session& s) {
                           s.terminal = Terminal::none;
                           s.input = Stream::file;
                           s.output = Stream::file;
                       }),
                  0}),
    cases::by_name);

struct InputCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string input_text;
};

class InputFromFile : public testing::TestWithParam<InputCase> {};

// Nothing is typed, so nothing can move the cursor behind the console's back.
TEST_P(InputFromFile, AsksNoMoreThanAnInteractiveRun)
{
    const InputCase& c = GetParam();
    const Recording typed = record(interactive(c.arguments));
    const Recording from_file = record(with(interactive(c.arguments), [&](Session& s) {
        s.input = Stream::file;
        s.input_text = c.input_text;
    }));
    expect_complete_run(typed);
    expect_complete_run(from_file);
    EXPECT_LE(queries(from_file), queries(typed));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, InputFromFile,
    testing::Values(InputCase{"CharacterAtATime", character_at_a_time(), "ab\n"},
                    InputCase{"Composed", composed(), "ab\n"},
                    InputCase{"EmptyFile", composed(), ""}),
    cases::by_name);

// --- The console's colours between its writes -----------------------------------

struct ColoursCase {
    const char* name;
    Session session;
};

class ConsoleColours : public testing::TestWithParam<ColoursCase> {};

// The colour set at the first write stays in force through the writes that
// follow one another, and ends only before the terminal shows something of
// its own: the echo at pause 1, then standard output or pause 2's echo. Set
// again after its own end, it needs no reset first.
TEST_P(ConsoleColours, AreSetOnceForEachRunOfWrites)
{
    const Recording r = record(GetParam().session);
    expect_complete_run(r);
    std::vector<std::string> renditions;
    bool in_force = false;
    for (const Sequence& s : r.sequences) {
        if (s.origin == Origin::program && s.kind == Kind::rendition) {
            renditions.push_back(s.bytes);
            in_force = s.bytes != "\x1b[m";
        }
        if (s.origin == Origin::echo && s.kind == Kind::glyph) {
            EXPECT_FALSE(in_force) << "echo in the console's colours: " << testing::PrintToString(s.bytes);
        }
    }
    EXPECT_EQ(renditions, (std::vector<std::string>{"\x1b[0;96;40m", "\x1b[m", "\x1b[96;40m", "\x1b[m"}));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ConsoleColours,
    testing::Values(ColoursCase{"CharacterAtATime", interactive(character_at_a_time())},
                    ColoursCase{"Composed", interactive(composed())},
                    ColoursCase{"KeysTypedAtPause1",
                                with(interactive(composed()), [](Session& s) { s.typed_lines = {"ab\r"}; })},
                    ColoursCase{"OutputToFile",
                                with(interactive(composed()), [](Session& s) { s.output = Stream::file; })}),
    cases::by_name);

// Screens on which the console route moves, wraps and scrolls differently.
struct ScreenCase {
    const char* name;
    Session session;
    // On a terminal whose description has no bce, the cells of the rows
    // that the console route scrolls in which the same write leaves blank:
    // they are painted with spaces.
    int cells_painted = 0;
};

Session on_screen(int columns, int rows, int start_column, int start_row)
{
    Session s;
    s.binary = e2e::program;
    // Standard output's bytes are not the console route's.
    s.output = Stream::file;
    s.columns = columns;
    s.rows = rows;
    s.start_column = start_column;
    s.start_row = start_row;
    return s;
}

const ScreenCase screens[] = {
    {"Top", on_screen(80, 25, 1, 1)},
    {"MidRow", on_screen(80, 25, 30, 5)},
    {"BottomRowScrolls", on_screen(80, 25, 1, 25)},
    {"FortyColumnsWrap", on_screen(40, 25, 1, 1)},
    {"FortyColumnsWrapOnTheBottomRow", on_screen(40, 25, 1, 25)},
    {"LineTypedAhead", with(on_screen(80, 25, 1, 1), [](Session& s) { s.typed_lines = {"ab\r"}; })},
    {"InputFromFile", with(on_screen(80, 25, 1, 20), [](Session& s) { s.input = Stream::file; })},
    {"DirectColour",
     with(on_screen(80, 25, 1, 1), [](Session& s) { s.environment = {"TERM=xterm-256color", "COLORTERM=truecolor"}; })},
    // GNU screen's own description, without bce. 9 rows scrolled in by the
    // line feeds of writes 1, 2, 4 and 5, less write 1's sentence (46) and
    // write 4's "More text" (9), which go into rows they scrolled in.
    {"BottomRowScrollsWithoutBce", with(on_screen(80, 25, 1, 25), [](Session& s) { s.environment = {"TERM=screen"}; }),
     9 * 80 - 46 - 9},
    // 11 rows, two of them by wraps, less write 1's sentence in two parts
    // (28 and 18), "More text" (9) and the "d" that write 6 wraps.
    {"FortyColumnsOnTheBottomRowWithoutBce",
     with(on_screen(40, 25, 1, 25), [](Session& s) { s.environment = {"TERM=screen"}; }), 11 * 40 - 28 - 18 - 9 - 1},
};

using console_paths::Path;

class ConsoleBytes : public testing::TestWithParam<std::tuple<ScreenCase, Path>> {
protected:
    Recording run() const
    {
        const auto& [screen, path] = GetParam();
        Session s = screen.session;
        s.arguments = path.arguments;
        return record(s);
    }
};

// Each character is sent once: no cell is painted twice, nothing is repainted
// at a scroll but, without bce, the cells of the row scrolled in that no text
// covers.
TEST_P(ConsoleBytes, SendEachCharacterOnce)
{
    const Recording r = run();
    const ScreenCase& screen = std::get<ScreenCase>(GetParam());
    ASSERT_TRUE(r.in_time);
    EXPECT_EQ(count(r.sequences, Origin::program, Kind::glyph),
              console_characters() + screen.cells_painted);
}

// With bce the scroll fills the row; without it an erase would fill it in
// the terminal's own background. Either way no erase is of use.
TEST_P(ConsoleBytes, EraseNothing)
{
    const Recording r = run();
    ASSERT_TRUE(r.in_time);
    EXPECT_EQ(count(r.sequences, Origin::program, Kind::erasure), 0) << changing_nothing(r, Kind::erasure);
}

TEST_P(ConsoleBytes, NeverSetTheRenditionAlreadyInForce)
{
    const Recording r = run();
    ASSERT_TRUE(r.in_time);
    ASSERT_GT(count(r.sequences, Origin::program, Kind::rendition), 0);
    EXPECT_EQ(count(r.sequences, Origin::program, Kind::rendition, true), 0)
        << changing_nothing(r, Kind::rendition);
}

// A character is placed only where the terminal's own advance does not
// already put it, on either path.
TEST_P(ConsoleBytes, NeverMoveTheCursorToWhereItStands)
{
    const Recording r = run();
    ASSERT_TRUE(r.in_time);
    ASSERT_GT(count(r.sequences, Origin::program, Kind::motion), 0);
    EXPECT_EQ(count(r.sequences, Origin::program, Kind::motion, true), 0) << changing_nothing(r, Kind::motion);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ConsoleBytes,
    testing::Combine(testing::ValuesIn(screens), testing::ValuesIn(console_paths::both)),
    [](const testing::TestParamInfo<std::tuple<ScreenCase, Path>>& info) {
        return std::string(std::get<ScreenCase>(info.param).name) + "_" + std::get<Path>(info.param).name;
    });

// --- The console's bytes whatever the tty's output settings ---------------------

// The console's bytes (with its questions), as they reached the terminal.
std::string console_bytes(const Recording& r)
{
    std::string bytes;
    for (const Sequence& s : r.sequences) {
        if (s.origin == Origin::program)
            bytes += s.bytes;
    }
    return bytes;
}

struct OutputSettingsCase {
    const char* name;
    const char* stty;
    Session session;
};

class OutputSettings : public testing::TestWithParam<std::tuple<OutputSettingsCase, Path>> {};

// The console's bytes are the program talking to the terminal: the line
// discipline's output processing must not turn its LF into CR LF (onlcr),
// its CR into LF (ocrnl) or its letters into capitals (olcuc), which make
// ESC[20l an insertion of lines and each ESC[...m a deletion.
TEST_P(OutputSettings, LeaveTheConsolesBytesAsComposed)
{
    const auto& [c, path] = GetParam();
    Session s = c.session;
    s.arguments = path.arguments;
    const Recording as_they_are = record(s);
    s.line_settings = c.stty;
    const Recording changed = record(s);
    expect_complete_run(as_they_are);
    expect_complete_run(changed);
    EXPECT_EQ(testing::PrintToString(console_bytes(changed)), testing::PrintToString(console_bytes(as_they_are)));
}

// Without processing, or without onlcr, the echo of Enter is a bare LF that
// leaves the cursor in its column, where the console's next write then
// starts: standard input from a file leaves the echo out.
Session without_echo(Session s)
{
    s.input = Stream::file;
    return s;
}

const OutputSettingsCase output_settings[] = {
    {"NoProcessing", "-opost", without_echo(on_screen(80, 25, 1, 1))},
    {"NoCrBeforeLf", "-onlcr", without_echo(on_screen(80, 25, 1, 1))},
    {"Capitals", "olcuc", on_screen(80, 25, 1, 1)},
    {"CrAsLf", "ocrnl", on_screen(80, 25, 1, 1)},
    {"LfAsCr", "onlret", on_screen(80, 25, 1, 1)},
    {"CrDroppedInColumnOne", "onocr", on_screen(80, 25, 1, 1)},
    {"DelaysAndTabsExpanded", "nl1 cr3 tab3 bs1 ff1 vt1", on_screen(80, 25, 1, 1)},
    // The scrolls, the wraps and the painted rows of a terminal without bce.
    {"CapitalsAndCrAsLfFortyColumnsOnTheBottomRow", "olcuc ocrnl",
     with(on_screen(40, 25, 1, 25), [](Session& s) { s.environment = {"TERM=screen"}; })},
    // Where the console's cursor is not known, the moves down still go as LF.
    {"CapitalsWhereTheTerminalNeverAnswers", "olcuc",
     with(on_screen(80, 25, 1, 1), [](Session& s) { s.answers_queries = false; })},
    {"CapitalsOnADumbTerminal", "olcuc",
     with(on_screen(80, 25, 1, 1), [](Session& s) { s.environment = {"TERM=dumb"}; })},
};

INSTANTIATE_TEST_SUITE_P(
    Settings, OutputSettings, testing::Combine(testing::ValuesIn(output_settings), testing::ValuesIn(console_paths::both)),
    [](const testing::TestParamInfo<std::tuple<OutputSettingsCase, Path>>& info) {
        return std::string(std::get<OutputSettingsCase>(info.param).name) + "_" + std::get<Path>(info.param).name;
    });

// --- How the console's bytes are cut into writes --------------------------------

// One write the program made, as strace tells it.
struct Write {
    std::string file;
    std::string bytes;
};

// strace -y -xx gives the file and the bytes as \xHH escapes, one write a line.
std::vector<Write> writes_in(const std::string& trace)
{
    const auto unescape = [](std::string_view text) {
        std::string bytes;
        for (std::size_t i = 0; i + 3 < text.size() + 1 && text.substr(i, 2) == "\\x"; i += 4)
            bytes += static_cast<char>(std::strtol(std::string(text.substr(i + 2, 2)).c_str(), nullptr, 16));
        return bytes;
    };
    std::vector<Write> writes;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t file = line.find('<');
        const std::size_t file_end = line.find(">, \"");
        const std::size_t text_end = line.find('"', file_end + 4);
        if (line.rfind("write(", 0) != 0 || file == std::string::npos || file_end == std::string::npos ||
            text_end == std::string::npos)
            continue;
        writes.push_back({unescape(std::string_view(line).substr(file + 1, file_end - file - 1)),
                          unescape(std::string_view(line).substr(file_end + 4, text_end - file_end - 4))});
    }
    return writes;
}

// The printable characters in bytes for a VT, outside its control sequences.
int glyphs_in(std::string_view bytes)
{
    int glyphs = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            for (i += 2; i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e); ++i) {
            }
        } else if (bytes[i] == '\x1b') {
            ++i;
        } else if (bytes[i] >= 0x20 && bytes[i] < 0x7f) {
            ++glyphs;
        }
    }
    return glyphs;
}

struct WritesCase {
    const char* name;
    Terminal terminal;
    std::vector<std::string> arguments;
    // Where the console's writes go: the end of the file's path.
    const char* console_file;
};

class ConsoleWrites : public testing::TestWithParam<WritesCase> {};

TEST_P(ConsoleWrites, AreOnePerConsoleWrite)
{
    const WritesCase& c = GetParam();
    const e2e::TempDir scratch;
    const std::string trace = scratch.file("trace");
    Session s = interactive({"-qq", "-e", "trace=write", "-e", "signal=none", "-y", "-xx", "-s", "65536", "-o", trace,
                             "--", e2e::program});
    s.binary = STRACE_PROGRAM;
    // LeakSanitizer cannot work under ptrace; a sanitized build keeps the rest.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    s.environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizer_options ? sanitizer_options + std::string(":") : "") +
                            "detect_leaks=0");
    s.arguments.insert(s.arguments.end(), c.arguments.begin(), c.arguments.end());
    s.terminal = c.terminal;
    s.input = Stream::file;
    s.output = Stream::file;
    const Recording r = record(s);
    expect_complete_run(r);

    const std::string_view console_file = c.console_file;
    int console_writes = 0;
    int writes_with_glyphs = 0;
    int colours_ended = 0;
    for (const Write& w : writes_in(e2e::read_file(trace))) {
        if (!w.file.ends_with(console_file))
            continue;
        ++console_writes;
        colours_ended += w.bytes == "\x1b[m";
        writes_with_glyphs += glyphs_in(w.bytes) > 0;
    }
    // One write per console write at most, on both paths; a query is a
    // write of its own, and so is the end of the console's colours before
    // whatever else the terminal shows (here the end of the run).
    EXPECT_GT(writes_with_glyphs, 0);
    EXPECT_LE(console_writes, static_cast<int>(std::size(e2e::console_texts)) + queries(r) + colours_ended);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ConsoleWrites,
    testing::Values(WritesCase{"CharacterAtATimeOnATerminal", Terminal::controlling, character_at_a_time(), "/dev/tty"},
                    WritesCase{"ComposedOnATerminal", Terminal::controlling, composed(), "/dev/tty"},
                    WritesCase{"CharacterAtATimeToAFile", Terminal::none, character_at_a_time(), "/errors"},
                    WritesCase{"ComposedToAFile", Terminal::none, composed(), "/errors"}),
    cases::by_name);

} // namespace
} // namespace newline_test::bytes
