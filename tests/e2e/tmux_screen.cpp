/*
 * Drives a program inside a private tmux server and turns what tmux reports into a grid of cells
 * that tests can compare. start() wraps the command in a shell script, and every later request
 * goes through tmux(), which runs one bounded client command against a socket. Captured text
 * passes through parse_capture(), which splits it into rows, follows the colour sequences and
 * fills a Screen. The waiting methods poll, either capturing the pane again or looking for the
 * status file that the script leaves behind. screen() adds a second server that displays the
 * first, and last_ keeps the latest result for failure messages.
 */
#include "tmux_screen.h"

#include <filesystem>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace newline_test::e2e {

namespace {

constexpr std::chrono::milliseconds command_limit{5000};
constexpr std::chrono::milliseconds poll_interval{20};
// The pane stays after its command so that the screen can be read; it never
// outlives a test by long, even when the test could not kill its server.
constexpr std::string_view hold_pane = "exec sleep 120";

// The colours in force at one point of the captured text. Parameters that are not about colour,
// such as 1 for bold, are passed over and change nothing.
struct Sgr {
    int foreground = default_colour;
    int background = default_colour;

    void apply(const std::vector<int>& parameters)
    {
        // A bare ESC[m has no parameters and means a full reset, just as 0 does.
        if (parameters.empty()) {
            *this = {};
            return;
        }
        // The index is shared with extended_colour(), which consumes its own arguments. For
        // 38;5;200;48;5;17 the call at index 0 leaves i at 2, so the loop goes on at 48, giving
        // foreground 200 and background 17.
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const int p = parameters[i];
            if (p == 0)
                *this = {};
            else if (p >= 30 && p <= 37)
                foreground = p - 30;
            else if (p >= 90 && p <= 97)
                foreground = p - 90 + 8;
            else if (p == 39)
                foreground = default_colour;
            else if (p >= 40 && p <= 47)
                background = p - 40;
            else if (p >= 100 && p <= 107)
                background = p - 100 + 8;
            else if (p == 49)
                background = default_colour;
            else if (p == 38 || p == 48)
                (p == 38 ? foreground : background) = extended_colour(parameters, i);
        }
    }

    // 38;5;N or 38;2;R;G;B (and 48 alike); moves `i` to the last parameter used.
    static int extended_colour(const std::vector<int>& parameters, std::size_t& i)
    {
        // A missing parameter reads as 0, so a sequence cut short never indexes past the end; i
        // then lies beyond the last element and ends the loop in apply().
        auto next = [&]() { return ++i < parameters.size() ? parameters[i] : 0; };
        const int kind = next();
        if (kind == 5)
            return next();
        if (kind == 2) {
            const int r = next();
            const int g = next();
            const int b = next();
            // The offset of 256 keeps direct colours apart from palette numbers: 38;2;0;0;255
            // gives 511, not palette entry 255.
            return 256 + (r << 16) + (g << 8) + b;
        }
        return default_colour;
    }
};

// One UTF-8 character from the front of `text`, which it leaves after it.
char32_t take_character(std::string_view& text)
{
    // The text must not be empty. The lead byte tells the length, and the mask keeps its payload
    // bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. E2 94 80 thus gives 2, then 0x94,
    // then 0x2500. A stray continuation byte is taken as a character of its own, and a truncated
    // sequence ends with the text.
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length && k < text.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
    text.remove_prefix(std::min(length, text.size()));
    return c;
}

// The lines are views into the text, which must outlive them. A final newline adds no empty line,
// but an empty line in the middle is kept, so that indexes still match screen rows.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

char colour_mark(const Cell& cell)
{
    if (cell.foreground == default_colour && cell.background == default_colour)
        return ' ';
    // Tested before the blank case, so a space in light cyan on black is marked 'c' and not 'k'.
    if (cell.foreground == 14 && cell.background == 0)
        return 'c';
    if (cell.glyph == U' ' && cell.background == 0)
        return 'k';
    return '?';
}

// Reads capture-pane -p -e output: one line per row, SGR sequences giving
// the colours of what follows them, carried from row to row. Sets
// `reported_widths`, when given, to the number of cells each row reports.
Screen parse_capture(std::string_view captured, Size size, Position cursor, std::vector<int>* reported_widths)
{
    // Starts as default blanks, so rows and cells that the capture leaves out stay that way.
    Screen screen(size);
    screen.cursor = cursor;
    if (reported_widths)
        reported_widths->assign(static_cast<std::size_t>(size.rows), 0);
    Sgr sgr;
    const auto lines = lines_of(captured);
    for (int row = 1; row <= size.rows && row <= static_cast<int>(lines.size()); ++row) {
        std::string_view line = lines[static_cast<std::size_t>(row - 1)];
        int column = 1;
        while (!line.empty()) {
            if (line.starts_with("\x1b[")) {
                // A control sequence: parameters, then a final byte; only SGR matters.
                std::size_t end = 2;
                // Parameter bytes lie below 0x40, so the first byte from 0x40 to 0x7E ends the
                // sequence. Without one, end reaches the line's size and the rest of the line is
                // dropped.
                while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E))
                    ++end;
                if (end < line.size() && line[end] == 'm') {
                    std::vector<int> parameters;
                    std::istringstream in{std::string(line.substr(2, end - 2))};
                    for (std::string p; std::getline(in, p, ';');)
                        parameters.push_back(p.empty() ? 0 : std::stoi(p));
                    sgr.apply(parameters);
                }
                line.remove_prefix(std::min(end + 1, line.size()));
                continue;
            }
            const char32_t glyph = take_character(line);
            // Characters beyond the right edge are not stored, though still counted; the reported
            // width is capped to match.
            if (column <= size.columns)
                screen.at({column, row}) = {glyph, sgr.foreground, sgr.background};
            ++column;
        }
        if (reported_widths)
            (*reported_widths)[static_cast<std::size_t>(row - 1)] = std::min(column - 1, size.columns);
    }
    return screen;
}

} // namespace

Screen::Screen(Size blank_size)
    : size(blank_size), cells(static_cast<std::size_t>(blank_size.columns * blank_size.rows))
{
}

const Cell& Screen::at(Position p) const
{
    // Positions count from 1 and the vector from 0: column 3 of row 2 on a 20-column screen is
    // index 22. The column must lie within the width, because column 21 of row 1 would give index
    // 20, the first cell of row 2.
    return cells.at(static_cast<std::size_t>((p.row - 1) * size.columns + (p.column - 1)));
}

Cell& Screen::at(Position p)
{
    return cells.at(static_cast<std::size_t>((p.row - 1) * size.columns + (p.column - 1)));
}

std::string Screen::row_text(int row) const
{
    std::string text;
    for (int column = 1; column <= size.columns; ++column) {
        const char32_t g = at({column, row}).glyph;
        // Exactly one byte per cell, so that an offset in the string is the column minus 1;
        // find_first() and find_last() rely on this.
        text += g < 0x80 ? static_cast<char>(g) : '?';
    }
    return text;
}

std::optional<Position> Screen::find_first(std::string_view text) const
{
    // Each row is searched alone, so text that wraps onto the next row is not found.
    for (int row = 1; row <= size.rows; ++row) {
        if (const auto column = row_text(row).find(text); column != std::string::npos)
            return Position{static_cast<int>(column) + 1, row};
    }
    return std::nullopt;
}

std::optional<Position> Screen::find_last(std::string_view text) const
{
    for (int row = size.rows; row >= 1; --row) {
        if (const auto column = row_text(row).rfind(text); column != std::string::npos)
            return Position{static_cast<int>(column) + 1, row};
    }
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, const Screen& screen)
{
    out << "\n    +" << std::string(static_cast<std::size_t>(screen.size.columns), '-') << "+  cursor column "
        << screen.cursor.column << " row " << screen.cursor.row << '\n';
    for (int row = 1; row <= screen.size.rows; ++row) {
        std::string marks;
        for (int column = 1; column <= screen.size.columns; ++column)
            marks += colour_mark(screen.at({column, row}));
        // Up to row 99 the number and bar take five characters, the same as the indent of the
        // marks, so each mark stands under its cell.
        out << (row < 10 ? "  " : " ") << row << " |" << screen.row_text(row) << "|\n";
        if (marks.find_first_not_of(' ') != std::string::npos)
            out << "     " << marks << '\n';
    }
    return out;
}

// GoogleTest finds this by argument type and uses it to print screens in failed assertions.
void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << screen;
}

// The servers' sockets are in the pane's directory, which makes them unique
// to it and takes them away with it: tmux leaves its socket behind.
TmuxPane::TmuxPane(Size size)
    : size_(size), socket_(dir_.file("tmux")), viewer_socket_(dir_.file("viewer"))
{
}

TmuxPane::~TmuxPane()
{
    // The servers are stopped here, before the members are destroyed and dir_ removes the
    // directory with the sockets. The viewer is often gone already; that command then fails and
    // its result is ignored.
    if (started_) {
        tmux(viewer_socket_, {"kill-server"});
        tmux(socket_, {"kill-server"});
    }
}

std::string TmuxPane::file(std::string_view name) const
{
    return dir_.file(name);
}

Finished TmuxPane::tmux(const std::string& socket, std::vector<std::string> arguments) const
{
    // Options for tmux itself must come before the command. The empty configuration file keeps the
    // user's own settings from changing what the tests see.
    arguments.insert(arguments.begin(), {TMUX_PROGRAM, "-S", socket, "-f", "/dev/null"});
    return run({.argv = std::move(arguments)}, command_limit);
}

void TmuxPane::start(const PaneRun& run)
{
    std::string command;
    for (const std::string& word : run.command)
        command += shell_quoted(word) + ' ';
    const std::string status = shell_quoted(file("status"));
    // The status is saved right after the command, before anything in `after` can overwrite $?. It
    // is written to a second name and then renamed, so wait_for_end() finds either no file or a
    // complete one.
    const std::string script = run.before + '\n' + command + run.redirections + "\nstatus=$?\n" + run.after +
                               "\necho \"$status\" >" + status + ".new && mv " + status + ".new " + status + '\n' +
                               std::string(hold_pane);
    // No status line: the pane is the whole window, the size asked for.
    const Finished started = tmux(socket_, {"start-server", ";", "set", "-g", "status", "off", ";", "new-session",
                                            "-d", "-x", std::to_string(size_.columns), "-y",
                                            std::to_string(size_.rows), "sh", "-c", script});
    // An empty exit_status also compares unequal to 0, so a client ended by a signal counts as a
    // failure.
    if (!started.in_time || started.exit_status != 0)
        throw std::runtime_error("tmux did not start the pane");
    started_ = true;
}

void TmuxPane::send_keys(const std::vector<std::string>& keys)
{
    // This returns once tmux has taken the keys, not once the program has reacted to them; use
    // wait_for() to see the effect.
    std::vector<std::string> arguments{"send-keys"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(socket_, arguments);
}

Screen TmuxPane::capture(const std::string& socket, std::vector<int>* reported_widths) const
{
    // One tmux command line, so that the cells and the cursor are of one moment.
    const Finished captured =
        tmux(socket, {"capture-pane", "-p", "-e", "-N", ";", "display-message", "-p", "#{cursor_x} #{cursor_y}"});
    if (!captured.in_time || captured.exit_status != 0)
        throw std::runtime_error("tmux capture-pane failed");
    std::string_view out = captured.output;
    if (out.ends_with('\n'))
        out.remove_suffix(1);
    // The last line holds the cursor and all before it the rows. From "A\n B\n2 1" the cursor line
    // starts at offset 5, and the cursor becomes column 3, row 2, since tmux counts from 0.
    const auto cursor_line = out.rfind('\n') + 1;
    Position cursor;
    std::istringstream(std::string(out.substr(cursor_line))) >> cursor.column >> cursor.row;
    ++cursor.column;
    ++cursor.row;
    return parse_capture(out.substr(0, cursor_line), size_, cursor, reported_widths);
}

Screen TmuxPane::capture()
{
    last_ = capture(socket_);
    return last_;
}

// The pane must have come to rest: the viewer is compared with a capture taken beforehand, so
// later output would keep the two from agreeing until the deadline. TMUX is unset for the inner
// client because tmux refuses to attach from within another tmux while it is set.
Screen TmuxPane::screen()
{
    std::vector<int> reported;
    const Screen direct = capture(socket_, &reported);

    // Without bce in its terminal description, the client draws erased cells
    // as spaces in their background, which the viewer's capture does report.
    const Finished started = tmux(
        viewer_socket_, {"start-server", ";", "set", "-g", "status", "off", ";", "set", "-g", "default-terminal",
                         "screen-256color", ";", "new-session", "-d", "-x", std::to_string(size_.columns), "-y",
                         std::to_string(size_.rows), "env", "-u", "TMUX", TMUX_PROGRAM, "-S", socket_, "attach-session",
                         "-r"});
    if (!started.in_time || started.exit_status != 0)
        throw std::runtime_error("tmux did not start the viewer");

    // The viewer is complete when it agrees with every cell capture-pane
    // reported and with the cursor, twice running.
    auto agrees = [&](const Screen& view) {
        if (view.cursor != direct.cursor)
            return false;
        // Only reported cells are compared. In a row reporting 1 cell of 20, columns 2 to 20 are
        // default blanks in the direct capture but may carry a background in the viewer.
        for (int row = 1; row <= size_.rows; ++row) {
            for (int column = 1; column <= reported[static_cast<std::size_t>(row - 1)]; ++column) {
                if (view.at({column, row}) != direct.at({column, row}))
                    return false;
            }
        }
        return true;
    };
    std::optional<Screen> previous;
    const auto deadline = std::chrono::steady_clock::now() + default_wait;
    for (;;) {
        Screen view = capture(viewer_socket_);
        // Agreement says nothing about erased cells, which may still be on their way; an identical
        // second capture is the sign that drawing has settled.
        if (agrees(view) && previous && *previous == view) {
            tmux(viewer_socket_, {"kill-server"});
            last_ = view;
            return view;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            tmux(viewer_socket_, {"kill-server"});
            // The failure message then shows the pane itself, not a half-drawn viewer.
            last_ = direct;
            throw std::runtime_error("the viewer never showed the pane as capture-pane reports it");
        }
        previous = std::move(view);
        std::this_thread::sleep_for(poll_interval);
    }
}

bool TmuxPane::wait_for(const std::function<bool(const Screen&)>& ready, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The condition is tested before the deadline, so even a limit of zero captures once.
        // Going through capture() also makes last() the screen that was judged.
        if (ready(capture()))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(poll_interval);
    }
}

std::optional<int> TmuxPane::wait_for_end(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::string status = file("status");
    for (;;) {
        // The rename makes existence enough, and stoi stops at the newline after the number. tmux
        // may still be reading the pane's last output at this point, so a test that needs the
        // final screen waits for it separately.
        if (std::filesystem::exists(status))
            return std::stoi(read_file(status));
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(poll_interval);
    }
}

} // namespace newline_test::e2e
