// A relay between a program and the terminal it runs in, that passes
// everything both ways except the cursor position queries (DSR 6, and its
// DEC form with ?), which the terminal therefore never answers: as a link or multiplexer in between that
// swallows it would. The program gets a pseudo-terminal of its own, of the
// terminal's size and line settings; the terminal is put in raw mode, so
// that keys reach the program's line discipline as they are typed.
//
// Usage: query_dropping_relay PROGRAM [ARGUMENT...]
// Ends with the program's exit status, or 128 plus the signal that ended it.
#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using newline_test::e2e::write_all;

constexpr std::string_view cursor_queries[] = {"\x1b[6n", "\x1b[?6n"};

bool is_query(std::string_view bytes)
{
    return bytes == cursor_queries[0] || bytes == cursor_queries[1];
}

bool may_begin_query(std::string_view bytes)
{
    return cursor_queries[0].starts_with(bytes) || cursor_queries[1].starts_with(bytes);
}

// Takes the program's output in pieces as they come, a query possibly cut
// across two of them, and gives what the terminal may see.
class QueryFilter {
public:
    std::string pass(std::string_view bytes)
    {
        std::string out;
        for (const char c : bytes) {
            held_ += c;
            if (is_query(held_)) {
                held_.clear();
                continue;
            }
            // What can no longer begin a query goes out.
            while (!held_.empty() && !may_begin_query(held_)) {
                out += held_.front();
                held_.erase(0, 1);
            }
        }
        return out;
    }

private:
    std::string held_;
};

[[noreturn]] void start_program(const char* slave_name, const termios* settings, char** argv)
{
    setsid();
    const int slave = ::open(slave_name, O_RDWR);
    if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0)
        _exit(126);
    if (settings)
        tcsetattr(slave, TCSANOW, settings);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        dup2(slave, fd);
    if (slave > STDERR_FILENO)
        ::close(slave);
    execvp(argv[0], argv);
    _exit(127);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("query_dropping_relay: pseudo-terminal");
        return 1;
    }
    winsize size{};
    if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0)
        ioctl(master, TIOCSWINSZ, &size);
    termios user{};
    const bool at_terminal = tcgetattr(STDIN_FILENO, &user) == 0;
    const char* slave_name = ptsname(master);

    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        ::close(master);
        start_program(slave_name, at_terminal ? &user : nullptr, argv + 1);
    }
    if (at_terminal) {
        termios raw = user;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }

    QueryFilter filter;
    bool keys_open = true;
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, static_cast<short>(keys_open ? POLLIN : 0), 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        char buffer[4096];
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            // Once the program and everything it started have closed the
            // terminal, the read fails (EIO) after the last of the output.
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            if (!write_all(STDOUT_FILENO, filter.pass({buffer, static_cast<std::size_t>(n)})))
                break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                keys_open = false;
            else
                write_all(master, {buffer, static_cast<std::size_t>(n)});
        }
    }
    if (at_terminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &user);
    ::close(master);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
