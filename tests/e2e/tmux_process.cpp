/*
 * Runs a program as a child process under a time bound and hands back its exit status and, if
 * wanted, its output. run() builds the argument and environment arrays, forks, and lets the child
 * set up its standard streams and exec; the parent alternates between emptying the pipe and asking
 * whether the child has ended. TempDir ties a directory to an object's lifetime, and the remaining
 * helpers quote words and move whole files.
 */
#include "tmux_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace newline_test::e2e {

namespace {

// The tests start tmux servers of their own; a tmux around the test run must
// be neither reached nor nested into.
std::vector<char*> environment_outside_tmux()
{
    std::vector<char*> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // The '=' is part of the match: TMUX_TMPDIR=/x is kept. The array holds pointers into
        // environ, not copies.
        const std::string_view e(*entry);
        if (!e.starts_with("TMUX=") && !e.starts_with("TMUX_PANE="))
            kept.push_back(*entry);
    }
    kept.push_back(nullptr);
    return kept;
}

// In the child between fork and exec: only calls that are safe there.
void redirect(int target, const char* path, int flags)
{
    const int fd = ::open(path, flags, 0644);
    if (fd < 0 || dup2(fd, target) < 0)
        _exit(126);
    // If the target was closed beforehand, open() may return that very number, and closing it
    // would undo the redirection.
    if (fd != target)
        ::close(fd);
}

// Returns at end of file and on any error but EINTR, so on an empty pipe it comes back only when
// fd is non-blocking (EAGAIN).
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

Finished run(const Launch& launch, std::chrono::milliseconds limit)
{
    // Both arrays are ready before fork(), since allocating in the child could deadlock on a lock
    // held by another thread.
    std::vector<char*> argv;
    for (const std::string& word : launch.argv)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp = environment_outside_tmux();

    const bool collecting = launch.output.empty();
    int pipe_fds[2] = {-1, -1};
    if (collecting && pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid == 0) {
        if (launch.own_session)
            setsid();
        redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
        // The copy made by dup2 lacks close-on-exec, so it survives the exec while both original
        // pipe ends close.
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
        fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    }
    // A program may leave a process of its own holding the pipe (tmux leaves
    // its server), so the run ends when the program exits, not at end of file.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int wait_status = 0;
    for (;;) {
        // poll() ignores a negative descriptor and then merely waits 5 ms between two checks.
        pollfd p{collecting ? pipe_fds[0] : -1, POLLIN, 0};
        poll(&p, 1, 5);
        if (collecting)
            drain(pipe_fds[0], finished.output);
        if (waitpid(pid, &wait_status, WNOHANG) == pid) {
            finished.in_time = true;
            break;
        }
        // Looked at after waitpid, so a program that has ended by the bound still counts as in
        // time.
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait reaps the child and leaves no
            // zombie.
            waitpid(pid, &wait_status, 0);
            break;
        }
    }
    if (collecting) {
        // Takes what the program wrote between the last drain and its exit.
        drain(pipe_fds[0], finished.output);
        ::close(pipe_fds[0]);
    }
    if (WIFEXITED(wait_status))
        finished.exit_status = WEXITSTATUS(wait_status);
    return finished;
}

std::string shell_quoted(std::string_view word)
{
    // A quote inside the word closes the string, adds an escaped quote and opens it again: a'b
    // becomes 'a'\''b'.
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "newline-test-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const
{
    return path_ + "/" + std::string(name);
}

} // namespace newline_test::e2e
