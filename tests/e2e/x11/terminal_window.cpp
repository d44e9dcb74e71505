#include "terminal_window.h"

#include "process.h"
#include "wait.h"

#include <algorithm>
#include <filesystem>
#include <thread>

namespace newline_test::e2e {

namespace {

// A terminal that draws through OpenGL in software takes a while to come up
// on a loaded machine.
constexpr auto window_patience = 15s;

// Readings this far apart that agree: the terminal has drawn all it was sent.
constexpr auto settle_interval = 100ms;
constexpr int settled_readings = 4;

// The environment of a user who has nothing set up: the terminal's own
// defaults apart from what its command line sets, and no colour
// preferences of the test run's.
std::vector<std::string> user_environment(const std::string& home, const std::string& display)
{
    std::vector<std::string> environment = environment_without(
        {"HOME", "DISPLAY", "TERM", "COLORTERM", "NO_COLOR", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME",
         "XDG_DATA_HOME", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "LANG", "LC_ALL", "TMUX", "TMPDIR"});
    environment.push_back("HOME=" + home);
    // What a terminal leaves behind (Alacritty's socket and log) goes with
    // the window's directory. A runtime directory others may read is
    // refused, and the terminal would fall back to /tmp.
    environment.push_back("XDG_RUNTIME_DIR=" + home);
    environment.push_back("TMPDIR=" + home);
    environment.push_back("DISPLAY=" + display);
    environment.push_back("LANG=C.UTF-8");
    // GTK would wait for an accessibility bus that is not there.
    environment.push_back("NO_AT_BRIDGE=1");
    return environment;
}

// Dark text on white, as a user's theme may have it, set through the
// terminal's own colour sequences (OSC 10, 11 and 12) so that every terminal
// takes it alike: black cells then stand out from the default background.
// The cursor is red, distinct from both.
constexpr std::string_view theme = "\\033]10;#202020\\007\\033]11;#ffffff\\007\\033]12;#ff0000\\007";

// A terminal now and then comes up with fewer rows than asked (Alacritty on
// a loaded machine) and keeps them: it is started once more.
constexpr int starts = 2;

// Shell commands that wait, for at most `patience`, until the terminal's
// pseudo-terminal has the size asked: a window may settle at its final size
// a moment before the terminal tells its pseudo-terminal so. They keep the
// size found in `size_file`, and end the shell's commands there, holding
// the window, when it is not the one asked.
std::string size_wait(Size size, const std::string& size_file)
{
    const std::string asked = shell_quoted(std::to_string(size.rows) + " " + std::to_string(size.columns));
    const std::string polls = std::to_string(patience / 20ms);
    std::string commands = "n=0; while [ \"$(stty size)\" != " + asked + " ] && [ $n -lt " + polls + " ]; do ";
    commands += "sleep 0.02; n=$((n + 1)); done\n";
    commands += "stty size >" + size_file + ".part && mv " + size_file + ".part " + size_file + "\n";
    commands += "[ \"$(stty size)\" = " + asked + " ] || exec sleep 600\n";
    return commands;
}

} // namespace

TerminalWindow::TerminalWindow(const TerminalKind& kind, Size size) : size_(size)
{
    server_ = std::make_unique<XServer>(file("xvfb.log"));
    const std::string home = file("home");
    std::filesystem::create_directories(home);
    std::filesystem::permissions(home, std::filesystem::perms::owner_all);
    if (kind.configure != nullptr)
        kind.configure(home);
    // The environment is kept at once, for variable(); the script runs once
    // open() has written it and "go".
    const auto quoted = [&](std::string_view name) { return shell_quoted(file(name)); };
    const std::string shell = "env >" + quoted("environment.part") + " && mv " + quoted("environment.part") + " " +
                              quoted("environment") + "\n" +
                              "while [ ! -e " + quoted("go") + " ]; do sleep 0.02; done\n" +
                              "printf '" + std::string(theme) + "'\n" +
                              size_wait(size, quoted("size")) +
                              ". " + quoted("script") + "\n" +
                              ": >" + quoted("done") + "\n" +
                              "exec sleep 600\n";
    command_line_ = kind.command_line(size, {"sh", "-c", shell});
    environment_ = user_environment(home, server_->name());
    terminal_ = std::make_unique<Started>(command_line_, environment_, file("terminal.log"));
}

std::optional<std::string> TerminalWindow::variable(const std::string& name)
{
    // A terminal that cannot start (no OpenGL, no display) ends at once,
    // and is not waited for.
    std::string environment;
    eventually([&] { return !(environment = read_file(file("environment"))).empty() || !terminal_->running(); },
               window_patience);
    if (environment.empty())
        environment = read_file(file("environment"));
    if (environment.empty())
        return std::nullopt;
    // One NAME=value a line (env prints no quoting).
    const std::string entry = name + "=";
    for (std::size_t at = 0; at < environment.size();) {
        const std::size_t end = std::min(environment.find('\n', at), environment.size());
        if (environment.compare(at, entry.size(), entry) == 0)
            return environment.substr(at + entry.size(), end - at - entry.size());
        at = end + 1;
    }
    return std::string();
}

testing::AssertionResult TerminalWindow::open(const std::string& script)
{
    write_file(file("script"), script);
    const std::string expected = std::to_string(size_.rows) + " " + std::to_string(size_.columns) + "\n";
    for (int start = 1;; ++start) {
        if (const auto shown = show())
            return testing::AssertionFailure() << *shown;
        write_file(file("go"), "");
        std::string told;
        eventually([&] { return !(told = read_file(file("size"))).empty() || !terminal_->running(); }, 2 * patience);
        if (told.empty() && !terminal_->running())
            return testing::AssertionFailure() << "the terminal's shell did not tell its size; " << what_terminal_said();
        if (told == expected)
            return testing::AssertionSuccess();
        if (start == starts) {
            const auto pixels = server_->size_of(window_).value_or(std::pair{0, 0});
            return testing::AssertionFailure() << "the terminal's size is \"" << told << "\", not \"" << expected
                                               << "\", in a window of " << pixels.first << " by " << pixels.second
                                               << " pixels, at each of " << starts << " starts";
        }
        // The terminal once more, in a window of its own.
        terminal_.reset();
        eventually([&] { return !server_->size_of(window_); });
        std::filesystem::remove(file("go"));
        std::filesystem::remove(file("size"));
        terminal_ = std::make_unique<Started>(command_line_, environment_, file("terminal.log"));
    }
}

std::string TerminalWindow::why_no_shell()
{
    if (terminal_->running())
        return "the terminal did not start its shell within " + std::to_string(window_patience.count()) +
               " s; " + what_terminal_said();
    return what_terminal_said();
}

std::string TerminalWindow::what_terminal_said()
{
    std::string said;
    if (!terminal_->running())
        said = "the terminal ended with " + testing::PrintToString(*terminal_->ending()) + "; ";
    return said + "it said: " + read_file(file("terminal.log"));
}

std::optional<std::string> TerminalWindow::show()
{
    std::optional<WindowId> window;
    if (!eventually([&] { return (window = server_->shown_window()).has_value() || !terminal_->running(); },
                    window_patience) ||
        !window)
        return "no window came up; " + what_terminal_said();
    window_ = *window;
    // A terminal may resize its window once it is shown.
    std::optional<std::pair<int, int>> size;
    int unchanged = 0;
    eventually(
        [&] {
            const auto now = server_->size_of(window_);
            unchanged = now == size ? unchanged + 1 : 0;
            size = now;
            std::this_thread::sleep_for(settle_interval);
            return unchanged >= settled_readings;
        },
        window_patience);
    server_->focus(window_);
    return std::nullopt;
}

std::optional<Image> TerminalWindow::settled()
{
    if (!eventually([&] { return std::filesystem::exists(file("done")); }))
        return std::nullopt;
    std::optional<Image> last;
    int unchanged = 0;
    if (!eventually(
            [&] {
                const auto now = server_->capture(window_);
                unchanged = now && now == last ? unchanged + 1 : 0;
                last = now;
                std::this_thread::sleep_for(settle_interval);
                return unchanged >= settled_readings;
            },
            window_patience))
        return std::nullopt;
    return last;
}

Image TerminalWindow::until_shown(const Image& expected)
{
    Image last;
    eventually([&] {
        last = server_->capture(window_).value_or(Image{});
        return last == expected;
    });
    return last;
}

} // namespace newline_test::e2e
