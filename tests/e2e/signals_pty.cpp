/*
 * Runs a command on a pseudo-terminal and plays the terminal's side through the master descriptor.
 * Output is taken only while a wait polls: each poll drains the master into one growing buffer,
 * answers cursor requests not yet answered, then tests the caller's condition. A caller must
 * therefore be inside a wait for the command to get its answers.
 */
#include "signals_pty.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

namespace signals_e2e {

namespace {

constexpr std::string_view cursor_request = "\x1b[6n"; // DSR 6 (ECMA-48 8.3.35)
constexpr std::string_view cursor_report = "\x1b[1;1R";

// Matches do not overlap: two requests back to back are found at 0 and 4, and the search from 8
// ends the count at 2.
int count_of(std::string_view text, std::string_view part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace

PtyTerminal::PtyTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    // Without this the command would inherit the master, and closing it here would not hang the
    // terminal up.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Lets the read loop in take_output end once the output is drained, rather than block.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    tcgetattr(slave, &settings_at_start_);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        login_tty(slave);
        // A VT terminal, which the program asks about its cursor.
        setenv("TERM", "vt100", 1);
        unsetenv("NO_COLOR");
        unsetenv("COLORTERM");
        // Comes after the settings above, so an entry can override them.
        for (const auto& e : environment)
            putenv(const_cast<char*>(e.c_str()));
        // Signal handling as a terminal's shell would hand it on.
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE})
            std::signal(s, SIG_DFL);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(slave);
}

PtyTerminal::~PtyTerminal()
{
    // Once reaped, the pid may belong to another process and must not be killed.
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

termios PtyTerminal::settings() const
{
    termios now{};
    tcgetattr(master_, &now);
    return now;
}

void PtyTerminal::take_output()
{
    if (master_ < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        output_.append(buffer, static_cast<std::size_t>(n));
    }
    if (!answers_cursor_requests)
        return;
    // Counting over the whole buffer finds a request split between two reads.
    for (const int requests = cursor_requests(); answered_ < requests; ++answered_)
        type(cursor_report);
}

bool PtyTerminal::wait_until(const std::function<bool()>& ready, Milliseconds limit)
{
    return eventually([&] {
        take_output();
        return ready();
    }, limit);
}

int PtyTerminal::cursor_requests() const
{
    return count_of(output_, cursor_request);
}

void PtyTerminal::type(std::string_view keys)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!keys.empty() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = write(master_, keys.data(), keys.size());
        // The terminal's input is full: wait up to 100 ms for room, until the deadline.
        if (n < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        if (n <= 0)
            return;
        keys.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtyTerminal::hang_up()
{
    close(master_);
    // Makes take_output and the destructor leave the closed descriptor alone.
    master_ = -1;
}

std::optional<int> PtyTerminal::wait_for_exit(Milliseconds limit)
{
    int status = 0;
    // Output is still drained between checks, so a command blocked on writing can reach its end.
    if (!wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit))
        return std::nullopt;
    reaped_ = true;
    return status;
}

} // namespace signals_e2e
