// unanswering_relay COMMAND...: runs COMMAND on a pseudo-terminal of its own
// and relays between it and the terminal this runs on, keeping every cursor
// position query (ESC [ 6 n) from reaching the terminal. COMMAND so sits on
// a terminal that never answers where its cursor is; everything else it
// writes, and everything typed, goes through unchanged. Exits with
// COMMAND's status.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::string_view query = "\x1b[6n";

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Passes the command's output on without the queries, which may come split
// across reads: a part that may begin one is held until it is told.
class QueryFilter {
public:
    std::string pass(std::string_view bytes)
    {
        std::string out;
        for (const char c : bytes) {
            held_ += c;
            if (query.substr(0, held_.size()) != held_) {
                // Its last byte may begin a query of its own.
                out += held_.substr(0, held_.size() - 1);
                held_.erase(0, held_.size() - 1);
                if (held_ != query.substr(0, 1)) {
                    out += held_;
                    held_.clear();
                }
            } else if (held_ == query) {
                held_.clear();
            }
        }
        return out;
    }
    std::string rest() { return std::exchange(held_, {}); }

private:
    std::string held_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: unanswering_relay COMMAND...\n", stderr);
        return 2;
    }
    termios outer{};
    winsize size{};
    if (tcgetattr(STDIN_FILENO, &outer) != 0 || ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0) {
        std::perror("unanswering_relay: standard input is no terminal");
        return 2;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("unanswering_relay: pseudo-terminal");
        return 2;
    }
    const std::string slave_name = ptsname(master);

    const pid_t child = fork();
    if (child < 0) {
        std::perror("unanswering_relay: fork");
        return 2;
    }
    if (child == 0) {
        setsid();
        const int slave = ::open(slave_name.c_str(), O_RDWR);
        if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0)
            _exit(126);
        // The command gets the line settings and size the user has.
        tcsetattr(slave, TCSANOW, &outer);
        ioctl(slave, TIOCSWINSZ, &size);
        for (int fd = 0; fd <= 2; ++fd)
            dup2(slave, fd);
        if (slave > 2)
            ::close(slave);
        execvp(argv[1], argv + 1);
        _exit(127);
    }

    // Keys go through as typed; the command's own terminal edits and echoes them.
    termios raw = outer;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    QueryFilter filter;
    int status = 0;
    bool input_open = true;
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, static_cast<short>(input_open ? POLLIN : 0), 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        char buffer[4096];
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                write_all(STDOUT_FILENO, filter.pass({buffer, static_cast<std::size_t>(n)}));
            else if (n == 0 || errno != EINTR) // EIO: every descriptor of the command's terminal is closed.
                break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0)
                write_all(master, {buffer, static_cast<std::size_t>(n)});
            else if (n == 0 || errno != EINTR)
                input_open = false;
        }
    }
    write_all(STDOUT_FILENO, filter.rest());
    tcsetattr(STDIN_FILENO, TCSANOW, &outer);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
