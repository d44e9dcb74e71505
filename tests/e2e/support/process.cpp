/*
 * Runs a child program to its end within a time limit, and supplies the descriptor, environment
 * and wait-status helpers that the pseudo-terminal code shares. run() builds the argument and
 * environment arrays before fork(), so that the child only has to redirect its streams and exec.
 * The parent then alternates between emptying the output pipe and asking waitpid() for the child,
 * which is reaped on either way out of the loop. Standard descriptors have to be held before any
 * pipe or terminal is opened, hence the call that starts run().
 */
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace newline_test::e2e {

namespace {

// Appends until a read gives no bytes: at end of file, on an error, or with EAGAIN when a
// non-blocking descriptor is empty for now. The caller can't tell these apart, and a blocking
// descriptor would keep it here until end of file.
void drain(int fd, std::string& into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            into.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return;
    }
}

} // namespace

// At most one member gets set; a status that tells neither an exit nor a signal death leaves both
// empty.
Ending ending_of(int wait_status)
{
    Ending ending;
    if (WIFEXITED(wait_status))
        ending.status = WEXITSTATUS(wait_status);
    else if (WIFSIGNALED(wait_status))
        ending.signal = WTERMSIG(wait_status);
    return ending;
}

void PrintTo(const Ending& ending, std::ostream* out)
{
    if (ending.status)
        *out << "exit status " << *ending.status;
    else if (ending.signal)
        *out << "signal " << *ending.signal;
    else
        *out << "no ending";
}

std::vector<std::string> environment_without(const std::vector<std::string>& names)
{
    std::vector<std::string> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view e(*entry);
        // Without a '=' find() gives npos, and the whole entry counts as the name.
        const std::string_view name = e.substr(0, e.find('='));
        if (std::find(names.begin(), names.end(), name) == names.end())
            kept.emplace_back(e);
    }
    return kept;
}

void hold_standard_descriptors()
{
    // The static initialiser runs once per process, so later calls cost nothing. open() takes the
    // lowest free number, so going upwards from 0 makes each open land on the very descriptor
    // found closed.
    static const bool held = [] {
        for (int fd = 0; fd <= 2; ++fd) {
            if (fcntl(fd, F_GETFD) == -1)
                ::open("/dev/null", O_RDWR);
        }
        return true;
    }();
    static_cast<void>(held);
}

bool write_all(int fd, std::string_view bytes)
{
    using namespace std::chrono_literals;
    // The second is counted from the last bytes taken, not from the start, so a long write to a
    // slow but steady reader doesn't run out of time.
    auto last_taken = std::chrono::steady_clock::now();
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EAGAIN) {
            if (std::chrono::steady_clock::now() - last_taken >= 1s)
                return false;
            // Poll may tell that the descriptor takes more while the write
            // still takes nothing (a pseudo-terminal's input buffers nearly
            // full), so it only shortens the wait before the next try.
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 10) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0)
                return false;
            // Keeps the loop from spinning when poll reports room at once but the write still
            // takes nothing.
            std::this_thread::sleep_for(1ms);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        last_taken = std::chrono::steady_clock::now();
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The pointers lead into the strings of `words`, which must outlive the result and stay unchanged
// until exec.
std::vector<char*> exec_words(const std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (const std::string& word : words)
        pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

void redirect(int target, const char* path, int flags)
{
    const int fd = ::open(path, flags, 0644);
    if (fd < 0 || dup2(fd, target) < 0)
        _exit(126);
    // With `target` closed beforehand, open() may return that very number; closing it then would
    // undo the redirection.
    if (fd != target)
        ::close(fd);
}

Finished run(const Launch& launch, std::chrono::milliseconds limit)
{
    hold_standard_descriptors();
    const std::vector<char*> argv = exec_words(launch.argv);
    const std::vector<char*> envp = exec_words(launch.environment);

    const bool collecting = launch.output.empty();
    int pipe_fds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 makes on
    // standard output doesn't carry the flag and stays open.
    if (collecting && pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid == 0) {
        if (launch.own_session)
            setsid();
        redirect(STDIN_FILENO, launch.input.c_str(), O_RDONLY);
        if (collecting)
            dup2(pipe_fds[1], STDOUT_FILENO);
        else
            redirect(STDOUT_FILENO, launch.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        redirect(STDERR_FILENO, launch.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    Finished finished;
    if (collecting) {
        ::close(pipe_fds[1]);
        // drain() has to return once the pipe is empty, or the time limit would never be looked
        // at.
        fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    }
    // A program may leave a process of its own holding the pipe (tmux leaves
    // its server), so the run ends when the program exits, not at end of file.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int wait_status = 0;
    for (;;) {
        // poll ignores a descriptor of -1, so without a pipe this is a plain 5 ms wait between
        // checks.
        pollfd p{collecting ? pipe_fds[0] : -1, POLLIN, 0};
        poll(&p, 1, 5);
        if (collecting)
            drain(pipe_fds[0], finished.output);
        if (waitpid(pid, &wait_status, WNOHANG) == pid) {
            finished.in_time = true;
            break;
        }
        // Checked after waitpid, so a program already found ended counts as in time even when the
        // limit has passed.
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wait_status, 0);
            break;
        }
    }
    if (collecting) {
        // Picks up what the program wrote between the last drain and its exit.
        drain(pipe_fds[0], finished.output);
        ::close(pipe_fds[0]);
    }
    if (WIFEXITED(wait_status))
        finished.exit_status = WEXITSTATUS(wait_status);
    return finished;
}

} // namespace newline_test::e2e
