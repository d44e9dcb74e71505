#include "terminal.h"

#include "colours.h"
#include "cursor_report.h"
#include "write_fully.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace dos::terminal {

namespace {

// How long an ask waits for the terminal's answer. Measured here, tmux and
// libvterm answer in 40 to 60 microseconds, never more than a millisecond;
// over a remote link the answer takes a round trip, some hundreds of
// milliseconds on the slowest links in use (a satellite hop alone is 600).
// A terminal that has not answered within a second is taken as one that
// never will, and the run pays that second once.
constexpr int answer_wait_ms = 1000;

constexpr std::string_view cursor_query = "\x1b[6n"; // DSR 6 (ECMA-48 8.3.35)

enum class Device { unopened, terminal, standard_error };

Device device = Device::unopened;
int fd = -1;
bool terminal_answers = true;
// The console's last byte sent was not a line end.
bool console_line_open = false;
bool late_answer_due = false;
// A write is under way that may have left colours set; a stop reset them.
volatile sig_atomic_t colours_set = 0;
volatile sig_atomic_t colours_lost = 0;
// Keys read while asking, and those of them that came while echo was off.
// Never destroyed: give_back_input() takes the keys at exit, when namespace-scope
// objects may already be gone.
std::string& typed_ahead = *new std::string;
std::string& unechoed = *new std::string;

// The line settings as the user has them, and the ones in force while
// `settings_changed` is set: a signal handler puts back the first then.
termios user_settings;
termios changed_settings;
volatile sig_atomic_t settings_changed = 0;

void open_device()
{
    if (device != Device::unopened)
        return;
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && isatty(fd)) {
        device = Device::terminal;
    } else {
        if (fd >= 0)
            ::close(fd);
        fd = STDERR_FILENO;
        device = Device::standard_error;
    }
}

long long now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Line editing and echo off, so that an answer can be read as it comes and
// is not shown; reads return at once.
termios answer_settings()
{
    termios settings = user_settings;
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return settings;
}

// The user's settings, except that control characters are echoed as they
// are: a late answer then reaches the terminal as a control sequence that
// it ignores rather than as "^[[5;1R" on the screen.
termios late_answer_settings()
{
    termios settings = user_settings;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
    return settings;
}

bool change_settings(const termios& settings)
{
    // A handler never sees the copy half made.
    settings_changed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    changed_settings = settings;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    settings_changed = 1;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

void put_back_settings()
{
    tcsetattr(fd, TCSANOW, &user_settings);
    settings_changed = 0;
}

bool write_all(std::string_view bytes)
{
    return write_fully(fd, bytes) == 0;
}

// Feeds `reader` what the terminal has sent so far, without waiting (the
// answer settings make reads return at once); reports found are not
// answers to anything asked now.
void read_waiting(console::CursorReportReader& reader)
{
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            reader.feed(buffer[i]);
    }
}

// Reads what the terminal sends until `reader` completes an answer or the
// deadline passes; false on the deadline.
bool read_answer(console::CursorReportReader& reader, long long deadline)
{
    for (;;) {
        // Past the deadline what has come is still read: a stop may have
        // taken the whole wait while the answer stood waiting.
        const long long left = std::max(deadline - now_ms(), 0LL);
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        unsigned char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        bool answered = false;
        // What comes with the answer is read on: keys, or more of the terminal's.
        for (ssize_t i = 0; i < n; ++i)
            answered = reader.feed(buffer[i]) || answered;
        if (answered)
            return true;
    }
}

} // namespace

bool is_terminal()
{
    open_device();
    return device == Device::terminal;
}

console::Size screen_size()
{
    open_device();
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        return {ws.ws_col, ws.ws_row};
    return {};
}

std::optional<console::Position> ask_cursor()
{
    if (!is_terminal() || !terminal_answers || tcgetattr(fd, &user_settings) != 0)
        return std::nullopt;
    if (!change_settings(answer_settings())) {
        put_back_settings();
        return std::nullopt;
    }
    console::CursorReportReader reader;
    // Keys typed before the ask were echoed as they came; the rest are not.
    read_waiting(reader);
    const std::size_t echoed = reader.typed.size();
    const bool answered = write_all(cursor_query) && read_answer(reader, now_ms() + answer_wait_ms);
    reader.end_input();
    typed_ahead += reader.typed;
    if (user_settings.c_lflag & ECHO)
        unechoed += reader.typed.substr(echoed);
    if (answered) {
        put_back_settings();
        return reader.report();
    }
    terminal_answers = false;
    late_answer_due = true;
    change_settings(late_answer_settings());
    return std::nullopt;
}

void send(std::string_view bytes)
{
    open_device();
    write_all(bytes);
    if (!bytes.empty())
        console_line_open = bytes.back() != '\n';
}

void end_console_line_on_standard_error()
{
    if (device == Device::standard_error && console_line_open)
        send("\n");
}

std::string take_typed_line(std::size_t most)
{
    const auto line_end = typed_ahead.find('\n');
    const std::size_t length = std::min(most, line_end == std::string::npos ? typed_ahead.size() : line_end + 1);
    std::string line = typed_ahead.substr(0, length);
    typed_ahead.erase(0, length);
    return line;
}

std::string take_unechoed()
{
    return std::exchange(unechoed, {});
}

bool echoes_controls()
{
    return user_settings.c_lflag & ECHOCTL;
}

void drop_late_answer(std::string& input)
{
    if (!late_answer_due)
        return;
    console::CursorReportReader reader;
    for (const char c : input) {
        if (reader.feed(static_cast<unsigned char>(c)))
            late_answer_due = false;
    }
    reader.end_input();
    input = std::move(reader.typed);
    // With the answer in, control characters can be echoed as the user has it.
    if (!late_answer_due && settings_changed)
        put_back_settings();
}

void give_back_input()
{
    if (late_answer_due && change_settings(answer_settings())) {
        console::CursorReportReader reader;
        read_waiting(reader);
        reader.end_input();
        typed_ahead += reader.typed;
    }
    // Given back as the user's line discipline takes keys, so that the
    // reader gets them line by line, as typed.
    termios unechoed_settings = user_settings;
    unechoed_settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (!typed_ahead.empty() && change_settings(unechoed_settings)) {
        for (const char key : typed_ahead) {
            if (ioctl(fd, TIOCSTI, &key) != 0)
                break;
        }
    }
    if (settings_changed)
        put_back_settings();
}

void restore()
{
    if (device != Device::terminal)
        return;
    if (settings_changed)
        tcsetattr(fd, TCSANOW, &user_settings);
    if (colours_set) {
        // Not waited for: output may be stopped (Ctrl-S) until the user goes
        // on, and a handler that waits would hold the run until then.
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
            [[maybe_unused]] const ssize_t n =
                ::write(fd, console::default_rendition.data(), console::default_rendition.size());
            fcntl(fd, F_SETFL, flags);
        }
        colours_lost = 1;
    }
}

void colours_in_use(bool in_use)
{
    colours_set = in_use;
}

bool take_colours_lost()
{
    const bool lost = colours_lost;
    colours_lost = 0;
    return lost;
}

void resume()
{
    if (device == Device::terminal && settings_changed)
        tcsetattr(fd, TCSANOW, &changed_settings);
}

} // namespace dos::terminal
