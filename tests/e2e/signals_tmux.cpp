/*
 * Drives a tmux server through one-shot command lines and turns its answers into values a test can
 * compare. A pane's constructor writes the configuration, starts the server and learns the process
 * number; later calls reach that same server through its socket name. Reading the screen parses a
 * capture into rows of coloured cells and then places the cursor among them. The destructor stops
 * the server.
 */
#include "signals_tmux.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace signals_e2e {

namespace {

// tmux's capture of a pane with its colours: printable text with SGR
// sequences (ECMA-48 8.3.117) wherever the colours change, carried across
// line ends.
struct Rendition {
    int foreground = default_colour;
    int background = default_colour;

    // Codes take effect from left to right, so a later one wins: 0;31 resets and then sets
    // foreground 1. Codes without a branch here, such as 1 for bold, leave the colours as they
    // are.
    void apply(const std::vector<int>& parameters)
    {
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const int p = parameters[i];
            if (p == 0) {
                *this = {};
            } else if (p >= 30 && p <= 37) {
                foreground = p - 30;
            } else if (p >= 90 && p <= 97) {
                // The bright colours follow the eight plain ones: 96 gives 96 - 90 + 8 = 14, which
                // is light_cyan.
                foreground = p - 90 + 8;
            } else if (p == 39) {
                foreground = default_colour;
            } else if (p >= 40 && p <= 47) {
                background = p - 40;
            } else if (p >= 100 && p <= 107) {
                background = p - 100 + 8;
            } else if (p == 49) {
                background = default_colour;
            } else if ((p == 38 || p == 48) && i + 2 < parameters.size() && parameters[i + 1] == 5) {
                (p == 38 ? foreground : background) = parameters[i + 2];
                // Steps over the 5 and the colour number, which would otherwise be read as codes:
                // in 38;5;40 the 40 would set the background to 0.
                i += 2;
            }
        }
    }
};

std::vector<std::vector<Cell>> parse_capture(const std::string& capture)
{
    // Starts with one row so that rows.back() is valid before any line end. An empty capture
    // leaves that row empty, and the check at the end removes it.
    std::vector<std::vector<Cell>> rows(1);
    Rendition rendition;
    for (std::size_t i = 0; i < capture.size(); ++i) {
        const char c = capture[i];
        if (c == '\n') {
            rows.emplace_back();
        } else if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
            // The leading 0 makes a bare ESC [ m count as a reset. Each semicolon opens another 0
            // for digits to build on, so 1;31 becomes {1, 31}.
            std::vector<int> parameters{0};
            std::size_t j = i + 2;
            for (; j < capture.size() && (std::isdigit(static_cast<unsigned char>(capture[j])) || capture[j] == ';'); ++j) {
                if (capture[j] == ';')
                    parameters.push_back(0);
                else
                    parameters.back() = parameters.back() * 10 + (capture[j] - '0');
            }
            if (j < capture.size() && capture[j] == 'm')
                rendition.apply(parameters);
            // Leaves i on the final byte, which the loop's own increment then passes. Sequences
            // ending in something other than m are thus dropped without becoming cells; one cut
            // off by the capture's end finishes the loop.
            i = j;
        } else {
            rows.back().push_back({c, rendition.foreground, rendition.background});
        }
    }
    // The capture ends with a line end, which starts no row.
    if (rows.back().empty())
        rows.pop_back();
    return rows;
}

// Together with the process number in the socket name, this keeps panes of one test process on
// separate servers.
std::atomic<int> servers_started{0};

} // namespace

std::string Screen::text(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return {};
    std::string line;
    for (const Cell& c : rows[static_cast<std::size_t>(row)])
        line += c.glyph;
    // For a row with nothing but spaces find_last_not_of gives npos, and adding 1 wraps it to 0,
    // so the result is empty.
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// Positions outside the capture, including columns past the end of a short row, read as a space in
// default colours.
Cell Screen::cell(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return {};
    const auto& cells = rows[static_cast<std::size_t>(row)];
    if (column < 0 || column >= static_cast<int>(cells.size()))
        return {};
    return cells[static_cast<std::size_t>(column)];
}

// Compares whole rows after trailing spaces are dropped, so an empty `wanted` finds the first
// blank row. A negative `from` starts at row 0.
std::optional<int> Screen::find(std::string_view wanted, int from) const
{
    for (int row = std::max(from, 0); row < static_cast<int>(rows.size()); ++row) {
        if (text(row) == wanted)
            return row;
    }
    return std::nullopt;
}

std::string Screen::dump() const
{
    std::ostringstream out;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        out << (row == cursor_row ? '>' : ' ') << '|' << text(row) << "|\n";
    out << "cursor at column " << cursor_column << " of row " << cursor_row << '\n';
    return out.str();
}

TmuxPane::TmuxPane(int columns, int rows, const std::string& command, const ScratchDirectory& scratch)
    : socket_("newline-signals-" + std::to_string(getpid()) + "-" + std::to_string(servers_started++)),
      config_(scratch.path("tmux.conf"))
{
    // Must come before the first tmux call, since tmux reads its configuration when the server
    // starts.
    write_file(config_,
               "set -g default-shell /bin/sh\n"
               "set -g status off\n"
               "set -g history-limit 10000\n"
               "set -g remain-on-exit on\n"
               "set -g remain-on-exit-format ''\n");
    // Detached, the session needs no terminal of its own, and so takes its size from -x and -y.
    tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-e",
          "NEWLINE_TEST=" + program, "-e", "SCRATCH=" + scratch.root(), command});
    // Anything but a real process number would have kill() reach far more
    // than the pane.
    const std::string number = query("#{pane_pid}");
    // An empty answer becomes 0, which the check below rejects.
    pid_ = static_cast<pid_t>(number.empty() ? 0 : std::stol(number));
    if (pid_ <= 1)
        throw std::runtime_error("tmux gave no pane process: '" + number + "'");
}

TmuxPane::~TmuxPane()
{
    // Asked first, because once the server is killed nothing is left to answer.
    const std::string socket_path = query("#{socket_path}");
    tmux({"kill-server"});
    if (!socket_path.empty())
        unlink(socket_path.c_str());
}

CommandResult TmuxPane::tmux(std::vector<std::string> arguments)
{
    // A test run from inside tmux must not talk to the server it runs in,
    // and the panes, which take the server's environment, show colours the
    // same way whatever the environment of the test run asks for.
    std::vector<std::string> argv{"env", "-u", "TMUX", "-u", "NO_COLOR", "-u", "COLORTERM",
                                  "tmux", "-L", socket_, "-f", config_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_command(argv);
}

std::string TmuxPane::query(const std::string& format)
{
    std::string answer = tmux({"display-message", "-p", format}).output;
    if (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    return answer;
}

void TmuxPane::keys(const std::vector<std::string>& names)
{
    std::vector<std::string> arguments{"send-keys"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    tmux(arguments);
}

void TmuxPane::type(std::string_view text)
{
    // With -l tmux takes the text literally: "Enter" types five letters instead of pressing the
    // key.
    tmux({"send-keys", "-l", std::string(text)});
}

void TmuxPane::resize(int columns, int rows)
{
    tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    // Polls until tmux itself reports the new size, for example "80x25".
    eventually([&] { return query("#{pane_width}x#{pane_height}") == size; });
}

Screen TmuxPane::screen()
{
    Screen screen;
    screen.rows = parse_capture(tmux({"capture-pane", "-p", "-e", "-S", "-"}).output);
    int history = 0;
    std::sscanf(query("#{history_size} #{cursor_x} #{cursor_y}").c_str(), "%d %d %d", &history,
                &screen.cursor_column, &screen.cursor_row);
    // tmux counts cursor_y from the top of the visible part, while the capture begins with the
    // oldest history row (-S -). With 30 rows of history and cursor_y 4, the cursor is in row 34.
    screen.cursor_row += history;
    return screen;
}

std::optional<TmuxPane::Ending> TmuxPane::wait_for_end()
{
    // tmux marks the pane dead when its terminal closes and fills in the
    // status or signal once it has collected the process. Now and then
    // (tmux 3.3a, many servers at once) it misses the child's end and
    // leaves it a zombie; the kernel then still tells how it ended.
    Ending result;
    const ProcessView process(pid_);
    const bool ended = eventually([&] {
        const std::string ending = query("#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}");
        // "1::" means dead but not yet collected, so polling goes on. "1:3:" gives status 3 with
        // no signal, and "1::9" gives signal 9 with no status.
        if (ending.starts_with("1:") && ending != "1::") {
            const auto second_colon = ending.find(':', 2);
            const std::string status = ending.substr(2, second_colon - 2);
            const std::string signal = ending.substr(second_colon + 1);
            if (!status.empty())
                result.status = std::stoi(status);
            if (!signal.empty())
                result.signal = std::stoi(signal);
            return true;
        }
        // Reached while tmux has no full answer; the kernel's wait status is decoded into the same
        // two fields.
        if (const auto wait_status = process.ended_with()) {
            if (WIFEXITED(*wait_status))
                result.status = WEXITSTATUS(*wait_status);
            else if (WIFSIGNALED(*wait_status))
                result.signal = WTERMSIG(*wait_status);
            return true;
        }
        return false;
    });
    // No ending within the wait yields nullopt, distinct from an Ending that holds a status or
    // signal.
    if (!ended)
        return std::nullopt;
    return result;
}

} // namespace signals_e2e
