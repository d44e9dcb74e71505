// Runs commands many times, interleaved, each with standard input from a
// file, standard output to a file, standard error to /dev/null and no
// terminal (a session of its own), and prints per run: command index, wall
// time in nanoseconds, peak resident memory in KiB, user and system time in
// microseconds.
//
// Linked statically and kept small on purpose: a child's peak memory counts
// the memory of the process it was forked from, so the parent must weigh
// less than what is measured.
//
// Usage: startup-probe RUNS INPUT OUTPUT COMMAND...
//   each COMMAND is one argument: a program path and its arguments,
//   separated by spaces.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int most_words = 16;

struct Command {
    char* argv[most_words + 1];
};

void split(char* line, Command& command)
{
    int n = 0;
    for (char* word = std::strtok(line, " "); word && n < most_words; word = std::strtok(nullptr, " "))
        command.argv[n++] = word;
    command.argv[n] = nullptr;
}

long long now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

long long microseconds(const timeval& t)
{
    return t.tv_sec * 1000000LL + t.tv_usec;
}

void open_as(int target, const char* path, int flags)
{
    const int fd = ::open(path, flags, 0600);
    if (fd < 0 || dup2(fd, target) < 0)
        _exit(126);
    ::close(fd);
}

bool run_once(int index, const Command& command, const char* input, const char* output)
{
    const long long start = now_ns();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        setsid();
        open_as(STDIN_FILENO, input, O_RDONLY);
        open_as(STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC);
        open_as(STDERR_FILENO, "/dev/null", O_WRONLY);
        execv(command.argv[0], command.argv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    const long long wall = now_ns() - start;
    if (WIFEXITED(status) && WEXITSTATUS(status) >= 126)
        return false;
    std::printf("%d %lld %ld %lld %lld\n", index, wall, usage.ru_maxrss, microseconds(usage.ru_utime),
                microseconds(usage.ru_stime));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s RUNS INPUT OUTPUT COMMAND...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const int commands = argc - 4;
    Command* list = static_cast<Command*>(std::calloc(static_cast<std::size_t>(commands), sizeof(Command)));
    for (int i = 0; i < commands; ++i)
        split(argv[4 + i], list[i]);
    for (int run = 0; run < runs; ++run) {
        // The order turns every round so that no command always follows the same one.
        for (int k = 0; k < commands; ++k) {
            const int i = (run + k) % commands;
            if (!run_once(i, list[i], argv[2], argv[3])) {
                std::fprintf(stderr, "startup-probe: %s could not be run\n", list[i].argv[0]);
                return 1;
            }
        }
    }
    return 0;
}
