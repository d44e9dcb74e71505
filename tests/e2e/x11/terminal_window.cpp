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
         "XDG_DATA_HOME", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "LANG", "LC_ALL", "TMUX"});
    environment.push_back("HOME=" + home);
    environment.push_back("XDG_RUNTIME_DIR=" + home);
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

// Shell commands that wait until the terminal's pseudo-terminal has the size
// asked, or the window's patience has passed. A window may settle at its
// final size a moment before the terminal tells its pseudo-terminal so.
std::string size_wait(Size size)
{
    const auto polls = std::chrono::duration_cast<std::chrono::milliseconds>(window_patience) / 20ms;
    return "n=0; while [ \"$(stty size)\" != '" + std::to_string(size.rows) + " " + std::to_string(size.columns) +
           "' ] && [ $n -lt " + std::to_string(polls) + " ]; do sleep 0.02; n=$((n + 1)); done\n";
}

} // namespace

TerminalWindow::TerminalWindow(const TerminalKind& kind, Size size) : size_(size)
{
    server_ = std::make_unique<XServer>(file("xvfb.log"));
    const std::string home = file("home");
    std::filesystem::create_directories(home);
    if (kind.configure != nullptr)
        kind.configure(home);
    // The environment is kept at once, for variable(); the script runs once
    // open() has written it and "go".
    const auto quoted = [&](std::string_view name) { return shell_quoted(file(name)); };
    const std::string shell = "env >" + quoted("environment.part") + " && mv " + quoted("environment.part") + " " +
                              quoted("environment") + "\n" +
                              "while [ ! -e " + quoted("go") + " ]; do sleep 0.02; done\n" +
                              "printf '" + std::string(theme) + "'\n" +
                              size_wait(size) + "stty size >" + quoted("size") + "\n" +
                              ". " + quoted("script") + "\n" +
                              ": >" + quoted("done") + "\n" +
                              "exec sleep 600\n";
    terminal_ = std::make_unique<Started>(kind.command_line(size, {"sh", "-c", shell}),
                                          user_environment(home, server_->name()), file("terminal.log"));
}

std::optional<std::string> TerminalWindow::variable(const std::string& name)
{
    std::string environment;
    if (!eventually([&] { return !(environment = read_file(file("environment"))).empty(); }, window_patience))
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
    std::optional<WindowId> window;
    if (!eventually([&] { return (window = server_->shown_window()).has_value() || !terminal_->running(); },
                    window_patience) ||
        !window)
        return testing::AssertionFailure() << "no window came up; the terminal said: " << read_file(file("terminal.log"));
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
    write_file(file("script"), script);
    write_file(file("go"), "");
    const std::string expected = std::to_string(size_.rows) + " " + std::to_string(size_.columns) + "\n";
    std::string told;
    eventually([&] { return !(told = read_file(file("size"))).empty(); }, 2 * window_patience);
    if (told != expected)
        return testing::AssertionFailure() << "the terminal's size is \"" << told << "\", not \"" << expected << '"';
    return testing::AssertionSuccess();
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
