#include "terminal.h"

#include "cursor_report.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <utility>

namespace dos::terminal {

namespace {

// How long an ask waits for the terminal's answer. Local emulators answer
// within a millisecond; over a remote link the answer takes a round trip,
// some hundreds of milliseconds on the slowest links in use. A terminal that
// has not answered within a second is taken as one that never will.
constexpr int answer_wait_ms = 1000;

constexpr std::string_view cursor_query = "\x1b[6n"; // DSR 6 (ECMA-48 8.3.35)

enum class Device { unopened, terminal, standard_error };

Device device = Device::unopened;
int fd = -1;
bool answering = true;
bool late_answer_due = false;
bool cursor_moved = true;
std::string typed_ahead;

// The line settings outside an ask and during one; a signal handler puts
// back the first while `asking` is set.
termios saved_settings;
termios answer_settings;
volatile sig_atomic_t asking = 0;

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

// Switches off line editing and echo so that the answer can be read as it
// comes and is not shown.
bool enter_answer_mode()
{
    if (tcgetattr(fd, &saved_settings) != 0)
        return false;
    answer_settings = saved_settings;
    answer_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    answer_settings.c_cc[VMIN] = 0;
    answer_settings.c_cc[VTIME] = 0;
    asking = 1;
    if (tcsetattr(fd, TCSANOW, &answer_settings) != 0) {
        asking = 0;
        return false;
    }
    return true;
}

void leave_answer_mode()
{
    tcsetattr(fd, TCSANOW, &saved_settings);
    asking = 0;
}

bool write_all(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, -1);
            continue;
        }
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads what the terminal sends until `reader` completes an answer or the
// deadline passes; false on the deadline.
bool read_answer(console::CursorReportReader& reader, long long deadline)
{
    for (;;) {
        const long long left = deadline - now_ms();
        if (left <= 0)
            return false;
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
        for (ssize_t i = 0; i < n; ++i) {
            if (reader.feed(buffer[i])) {
                // Bytes after the answer are typed keys too.
                for (ssize_t j = i + 1; j < n; ++j)
                    reader.typed += static_cast<char>(buffer[j]);
                return true;
            }
        }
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
    if (!is_terminal() || !answering || !enter_answer_mode())
        return std::nullopt;
    console::CursorReportReader reader;
    const bool answered = write_all(cursor_query) && read_answer(reader, now_ms() + answer_wait_ms);
    leave_answer_mode();
    reader.finish();
    typed_ahead += reader.typed;
    if (!answered) {
        answering = false;
        late_answer_due = true;
        return std::nullopt;
    }
    return reader.report();
}

void send(std::string_view bytes)
{
    open_device();
    write_all(bytes);
}

void note_cursor_moved()
{
    cursor_moved = true;
}

bool take_cursor_moved()
{
    return std::exchange(cursor_moved, false);
}

std::string take_typed_ahead()
{
    return std::exchange(typed_ahead, {});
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
    reader.finish();
    input = std::move(reader.typed);
}

void restore()
{
    if (device != Device::terminal)
        return;
    if (asking)
        tcsetattr(fd, TCSANOW, &saved_settings);
    // A signal may come in the middle of a coloured write.
    constexpr char reset[] = "\x1b[m";
    [[maybe_unused]] const ssize_t n = ::write(fd, reset, sizeof reset - 1);
}

void resume()
{
    cursor_moved = true;
    if (device == Device::terminal && asking)
        tcsetattr(fd, TCSANOW, &answer_settings);
}

} // namespace dos::terminal
