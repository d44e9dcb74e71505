/*
 * Opens a pseudo-terminal, starts a program on its slave side, and lets a test act as the terminal
 * through the non-blocking master. The constructor sets size and records line settings before
 * fork(), so the program can't run ahead of either. Reading notes when the terminal's output has
 * ended, while ending() separately collects the exit, since a program's descendants may keep the
 * terminal open after it. The destructor relies on that collected ending to decide whether there
 * is still a child to kill.
 */
#include "pty.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace newline_test::e2e {

namespace {

// Reads errno, so it must be called directly after the call that failed.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void start_program(const PtyLaunch& launch, int slave, char* const* argv, char* const* envp)
{
    // Has to come before TIOCSCTTY: only a session leader without a controlling terminal can
    // acquire one.
    setsid();
    if (launch.controlling && ioctl(slave, TIOCSCTTY, 0) != 0)
        _exit(126);
    if (launch.input.empty())
        dup2(slave, STDIN_FILENO);
    else
        redirect(STDIN_FILENO, launch.input.c_str(), O_RDONLY);
    if (launch.output.empty())
        dup2(slave, STDOUT_FILENO);
    else
        redirect(STDOUT_FILENO, launch.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    dup2(slave, STDERR_FILENO);
    // Ignored signals stay ignored across exec, so a test run that ignores SIGINT, say, would
    // otherwise pass that on.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE})
        std::signal(s, SIG_DFL);
    // No PATH search here: argv[0] must be a path to the program.
    execve(argv[0], argv, envp);
    _exit(127);
}

} // namespace

std::vector<std::string> terminal_environment(std::string_view term, const std::vector<std::string>& set)
{
    std::vector<std::string> replaced{"TERM", "NO_COLOR", "COLORTERM"};
    // Inherited values are dropped by name first: for "LANG=C" the inherited LANG goes, and the
    // new entry is appended below.
    for (const std::string& variable : set)
        replaced.push_back(variable.substr(0, variable.find('=')));
    std::vector<std::string> environment = environment_without(replaced);
    environment.push_back("TERM=" + std::string(term));
    environment.insert(environment.end(), set.begin(), set.end());
    return environment;
}

Pty::Pty(const PtyLaunch& launch)
{
    // Were the slave to land on 0, 1 or 2, dup2 onto the same number would do nothing and leave
    // close-on-exec set, losing that stream at exec.
    hold_standard_descriptors();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0)
        fail("pseudo-terminal");
    // O_NOCTTY keeps this from becoming the test's own controlling terminal. The parent closes its
    // copy after the fork, as the master reports no end of output while a slave descriptor is
    // open.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        fail("pseudo-terminal slave");
    winsize size{};
    size.ws_col = static_cast<unsigned short>(launch.size.columns);
    size.ws_row = static_cast<unsigned short>(launch.size.rows);
    ioctl(master_, TIOCSWINSZ, &size);
    tcgetattr(slave, &settings_at_start_);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    const std::vector<char*> argv = exec_words(launch.argv);
    const std::vector<char*> envp = exec_words(launch.environment);
    pid_ = fork();
    if (pid_ < 0)
        fail("fork");
    if (pid_ == 0)
        start_program(launch, slave, argv.data(), envp.data());
    ::close(slave);
}

Pty::~Pty()
{
    // Once an ending is stored the child has been reaped and its number may belong to another
    // process, so it must not be signalled.
    if (pid_ > 0 && !ending_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        ::close(master_);
}

termios Pty::settings() const
{
    termios now{};
    tcgetattr(master_, &now);
    return now;
}

void Pty::set_settings(const termios& settings)
{
    tcsetattr(master_, TCSANOW, &settings);
}

std::string Pty::read(int timeout_ms)
{
    if (output_ended_) {
        // Still waits the time out, so a caller polling in a loop doesn't spin after the end.
        poll(nullptr, 0, timeout_ms);
        return {};
    }
    std::string bytes;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0)
        return bytes;
    char buffer[4096];
    // The timeout covers only the wait for the first bytes; from there it takes what is ready
    // until EAGAIN. One call can both return bytes and mark the end.
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EIO: the program and everything it started have closed the terminal.
        if (n == 0 || errno != EAGAIN)
            output_ended_ = true;
        return bytes;
    }
}

bool Pty::write(std::string_view bytes)
{
    return write_all(master_, bytes);
}

std::size_t Pty::write_some(std::string_view bytes)
{
    for (;;) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A full terminal (EAGAIN) and any other error both count as 0 bytes taken.
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

void Pty::hang_up()
{
    ::close(master_);
    // The -1 keeps the destructor from closing the number again, and the flag below makes read()
    // leave the descriptor alone.
    master_ = -1;
    output_ended_ = true;
}

std::optional<Ending> Pty::ending()
{
    int status = 0;
    // waitpid gives a child's status only once, so the result is kept for later calls and for the
    // destructor.
    if (!ending_ && waitpid(pid_, &status, WNOHANG) == pid_)
        ending_ = ending_of(status);
    return ending_;
}

} // namespace newline_test::e2e
