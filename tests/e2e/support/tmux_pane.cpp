#include "tmux_pane.h"

#include "proc.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace newline_test::e2e {

namespace {

// The pane stays after its command so that the screen can be read; it never
// outlives a test by long, even when the test could not kill its server.
constexpr std::string_view hold_pane = "exec sleep 120";

// The title that a held pane's shell gives the pane once the run and the
// commands after it have written all they write. The run's end alone does
// not tell that tmux has read the last of its output: under load a capture
// just after it can miss the last lines. Being written after them, the title
// is read after them.
constexpr std::string_view held_title = "newline-test: held";

// A tmux around the test run must be neither reached nor nested into; the
// panes take the server's environment, and show colours alike whatever the
// test run's environment asks for.
const std::vector<std::string>& tmux_environment()
{
    static const std::vector<std::string> environment =
        environment_without({"TMUX", "TMUX_PANE", "NO_COLOR", "COLORTERM"});
    return environment;
}

// The colours that SGR sequences (ECMA-48 8.3.117) set, carried on from
// row to row.
struct Sgr {
    int foreground = default_colour;
    int background = default_colour;

    void apply(const std::vector<int>& parameters)
    {
        if (parameters.empty()) {
            *this = {};
            return;
        }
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
        auto next = [&]() { return ++i < parameters.size() ? parameters[i] : 0; };
        const int kind = next();
        if (kind == 5)
            return next();
        if (kind == 2) {
            const int r = next();
            const int g = next();
            const int b = next();
            return 256 + (r << 16) + (g << 8) + b;
        }
        return default_colour;
    }
};

// One UTF-8 character from the front of `text`, which it leaves after it.
char32_t take_character(std::string_view& text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length && k < text.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
    text.remove_prefix(std::min(length, text.size()));
    return c;
}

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

// Reads capture-pane -p -e output: one line per row, SGR sequences giving
// the colours of what follows them. Sets `reported_widths`, when given, to
// the number of cells each row reports.
Screen parse_capture(std::string_view captured, Size size, std::vector<int>* reported_widths)
{
    Screen screen(size);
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

// The servers' sockets are in the pane's directory, which makes them unique
// to it and takes them away with it: tmux leaves its socket behind.
TmuxPane::TmuxPane(Size size)
    : size_(size), socket_(dir_.file("tmux-socket")), viewer_socket_(dir_.file("viewer-socket")),
      status_file_(dir_.file("pane-status"))
{
}

TmuxPane::~TmuxPane()
{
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
    arguments.insert(arguments.begin(), {TMUX_PROGRAM, "-S", socket, "-f", "/dev/null"});
    return run({.argv = std::move(arguments), .environment = tmux_environment()}, patience);
}

std::string TmuxPane::query(const std::string& format) const
{
    std::string answer = tmux(socket_, {"display-message", "-p", format}).output;
    if (answer.ends_with('\n'))
        answer.pop_back();
    return answer;
}

void TmuxPane::new_session(const std::vector<std::string>& options, const std::vector<std::string>& environment,
                           const std::vector<std::string>& command)
{
    // No status line: the pane is the whole window, the size asked for.
    std::vector<std::string> arguments{"start-server", ";", "set", "-g", "status", "off", ";",
                                       "set", "-g", "history-limit", "10000", ";"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(),
                     {"new-session", "-d", "-x", std::to_string(size_.columns), "-y", std::to_string(size_.rows)});
    for (const std::string& variable : environment)
        arguments.insert(arguments.end(), {"-e", variable});
    arguments.insert(arguments.end(), command.begin(), command.end());
    const Finished started = tmux(socket_, arguments);
    if (!started.in_time || started.exit_status != 0)
        throw std::runtime_error("tmux did not start the pane");
    started_ = true;
    // Anything but a real process number would have kill() reach far more
    // than the pane.
    const std::string number = query("#{pane_pid}");
    pid_ = static_cast<pid_t>(number.empty() ? 0 : std::stol(number));
    if (pid_ <= 1)
        throw std::runtime_error("tmux gave no pane process: '" + number + "'");
}

void TmuxPane::start(const PaneRun& run)
{
    std::string command;
    for (const std::string& word : run.command)
        command += shell_quoted(word) + ' ';
    const std::string status = shell_quoted(status_file_);
    const std::string script = run.before + '\n' + command + run.redirections + "\nstatus=$?\n" + run.after +
                               "\nprintf '\\033]2;%s\\007' " + shell_quoted(held_title) + "\necho \"$status\" >" +
                               status + ".new && mv " + status + ".new " + status + '\n' + std::string(hold_pane);
    held_ = true;
    // Another terminal inside keeps the title to itself.
    title_tells_end_ = run.inside.empty();
    std::vector<std::string> shell = run.inside;
    shell.insert(shell.end(), {"/bin/sh", "-c", script});
    new_session({}, {}, shell);
}

void TmuxPane::start_process(const std::string& command, const std::vector<std::string>& environment)
{
    // The dead pane keeps its screen; its message would write on it.
    new_session({"set", "-g", "remain-on-exit", "on", ";", "set", "-g", "remain-on-exit-format", "", ";"},
                environment, {"/bin/sh", "-c", command});
}

void TmuxPane::send_keys(const std::vector<std::string>& keys)
{
    std::vector<std::string> arguments{"send-keys"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(socket_, arguments);
}

void TmuxPane::type(std::string_view text)
{
    tmux(socket_, {"send-keys", "-l", std::string(text)});
}

void TmuxPane::resize(Size size)
{
    tmux(socket_, {"resize-window", "-x", std::to_string(size.columns), "-y", std::to_string(size.rows)});
    size_ = size;
    const std::string shown = std::to_string(size.columns) + "x" + std::to_string(size.rows);
    eventually([&] { return query("#{pane_width}x#{pane_height}") == shown; });
}

Screen TmuxPane::capture(const std::string& socket, bool history, std::vector<int>* reported_widths) const
{
    std::vector<std::string> arguments{"capture-pane", "-p", "-e", "-N"};
    if (history)
        arguments.insert(arguments.end(), {"-S", "-"});
    // One tmux command line, so that the cells and the cursor are of one moment.
    arguments.insert(arguments.end(), {";", "display-message", "-p", "#{history_size} #{cursor_x} #{cursor_y}"});
    const Finished captured = tmux(socket, arguments);
    if (!captured.in_time || captured.exit_status != 0)
        throw std::runtime_error("tmux capture-pane failed");
    std::string_view out = captured.output;
    if (out.ends_with('\n'))
        out.remove_suffix(1);
    const auto cursor_line = out.rfind('\n') + 1;
    int scrolled = 0;
    Position cursor;
    std::istringstream(std::string(out.substr(cursor_line))) >> scrolled >> cursor.column >> cursor.row;
    if (!history)
        scrolled = 0;
    ++cursor.column;
    cursor.row += scrolled + 1;
    Screen screen = parse_capture(out.substr(0, cursor_line), {size_.columns, size_.rows + scrolled}, reported_widths);
    screen.cursor = cursor;
    return screen;
}

Screen TmuxPane::capture()
{
    last_ = capture(socket_, false);
    return last_;
}

Screen TmuxPane::with_history()
{
    last_ = capture(socket_, true);
    return last_;
}

Screen TmuxPane::screen()
{
    std::vector<int> reported;
    const Screen direct = capture(socket_, false, &reported);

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
        for (int row = 1; row <= size_.rows; ++row) {
            for (int column = 1; column <= reported[static_cast<std::size_t>(row - 1)]; ++column) {
                if (view.at({column, row}) != direct.at({column, row}))
                    return false;
            }
        }
        return true;
    };
    std::optional<Screen> previous;
    Screen view;
    const bool complete = eventually([&] {
        view = capture(viewer_socket_, false);
        const bool steady = agrees(view) && previous == view;
        previous = view;
        return steady;
    });
    tmux(viewer_socket_, {"kill-server"});
    last_ = complete ? view : direct;
    if (!complete)
        throw std::runtime_error("the viewer never showed the pane as capture-pane reports it");
    return view;
}

bool TmuxPane::wait_for(const std::function<bool(const Screen&)>& ready, std::chrono::milliseconds limit)
{
    return eventually([&] { return ready(capture()); }, limit);
}

std::optional<Ending> TmuxPane::pane_ending() const
{
    if (held_) {
        if (!std::filesystem::exists(status_file_) ||
            (title_tells_end_ && query("#{pane_title}") != held_title))
            return std::nullopt;
        return Ending{.status = std::stoi(read_file(status_file_))};
    }
    // tmux marks the pane dead when its terminal closes and fills in the
    // status or signal once it has collected the process. Now and then
    // (tmux 3.3a, many servers at once) it misses the child's end and
    // leaves it a zombie; the kernel then still tells how it ended.
    const std::string ending = query("#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}");
    if (ending.starts_with("1:") && ending != "1::") {
        const auto second_colon = ending.find(':', 2);
        const std::string status = ending.substr(2, second_colon - 2);
        const std::string signal = ending.substr(second_colon + 1);
        Ending result;
        if (!status.empty())
            result.status = std::stoi(status);
        if (!signal.empty())
            result.signal = std::stoi(signal);
        return result;
    }
    if (const auto wait_status = ProcessView(pid_).ended_with())
        return ending_of(*wait_status);
    return std::nullopt;
}

std::optional<Ending> TmuxPane::wait_for_end(std::chrono::milliseconds limit)
{
    std::optional<Ending> ending;
    eventually([&] { return (ending = pane_ending()).has_value(); }, limit);
    return ending;
}

} // namespace newline_test::e2e
