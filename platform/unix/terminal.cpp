#include "terminal.h"

#include "write_fully.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

namespace dos::terminal {

namespace {

enum class Device { unopened, terminal, standard_error };

Device device = Device::unopened;
int fd = -1;
// The console's last byte sent was not a line end.
bool console_line_open = false;

void open_device()
{
    if (device != Device::unopened)
        return;
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Never on a standard stream's number, even where the start-up could
    // not keep a closed one taken: the console would turn into that stream.
    if (fd >= 0 && fd <= STDERR_FILENO) {
        const int above = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        // Only the copy on the low number is let go of.
        static_cast<void>(::close(fd));
        fd = above;
    }
    if (fd >= 0 && isatty(fd)) {
        device = Device::terminal;
    } else {
        // Not a terminal, it is of no use; letting go of it cannot matter.
        if (fd >= 0)
            static_cast<void>(::close(fd));
        fd = STDERR_FILENO;
        device = Device::standard_error;
    }
}

} // namespace

bool is_terminal()
{
    open_device();
    return device == Device::terminal;
}

int descriptor()
{
    open_device();
    return fd;
}

console::Size screen_size()
{
    open_device();
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        return {ws.ws_col, ws.ws_row};
    return {};
}

std::error_code send(std::string_view bytes)
{
    open_device();
    if (!bytes.empty())
        console_line_open = bytes.back() != '\n';
    return write_fully(fd, bytes);
}

void end_console_line_on_standard_error()
{
    if (console_line_open && (device == Device::standard_error || is_controlling_terminal(STDERR_FILENO)))
        // The message follows on standard error whether or not the line end went.
        static_cast<void>(send("\n"));
}

bool is_controlling_terminal(int descriptor)
{
    // A session has one controlling terminal: the descriptor is it when it
    // is the terminal of this process's session.
    // The process's session is read once: only the process itself could
    // leave it, and it never does.
    static std::atomic<pid_t> own_session{0};
    pid_t own = own_session.load(std::memory_order_relaxed);
    if (own == 0) {
        own = getsid(0);
        own_session.store(own, std::memory_order_relaxed);
    }
    const pid_t session = tcgetsid(descriptor);
    return session != -1 && session == own;
}

bool in_foreground()
{
    // The process's group is read once: after its exec no other process can
    // move it, and it never moves itself.
    static std::atomic<pid_t> own_group{0};
    static_assert(std::atomic<pid_t>::is_always_lock_free, "read and written by signal handlers");
    pid_t group = own_group.load(std::memory_order_relaxed);
    if (group == 0) {
        group = getpgrp();
        own_group.store(group, std::memory_order_relaxed);
    }
    const pid_t foreground = tcgetpgrp(fd);
    return foreground != -1 && foreground == group;
}

} // namespace dos::terminal
