// What the end-to-end runs of newline-test under signals and odd standard
// streams share: a scratch directory, commands run with a bounded wait, and
// what /proc tells about the running program.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace signals_e2e {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;

inline const std::string program = NEWLINE_TEST_BINARY;

// Bounds every wait of these tests: generous for a loaded machine, short
// enough that a run that hangs fails instead of blocking the suite.
inline constexpr Milliseconds patience = 5s;

// Polls `ready` until it holds or `limit` has passed; tells which.
bool eventually(const std::function<bool()>& ready, Milliseconds limit = patience);

// A directory of one test's own, removed with what it holds.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& root() const { return root_; }
    std::string path(std::string_view name) const;

private:
    std::string root_;
};

// The whole file; empty when it does not exist.
std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

// Quoted for the POSIX shell.
std::string quoted(std::string_view word);

struct CommandResult {
    int status = -1; // the exit status; -1 when it did not exit by itself in time
    std::string output;
};

// Runs `argv` (no shell) with standard input from /dev/null and collects its
// standard output; a command still running after `limit` is killed.
CommandResult run_command(const std::vector<std::string>& argv, Milliseconds limit = patience);

// A process as /proc shows it.
class ProcessView {
public:
    explicit ProcessView(pid_t pid) : pid_(pid) {}

    pid_t pid() const { return pid_; }
    // The state letter ('S' sleeping, 'T' stopped, ...); 0 once it is gone.
    char state() const;
    // Blocked reading standard input: the program waits at a pause.
    bool reading_standard_input() const;
    // Read calls made so far, finished or interrupted.
    long long reads() const;
    // The wait status of a process that has ended and not yet been collected.
    std::optional<int> ended_with() const;

private:
    pid_t pid_;
};

// The child of `parent` that runs newline-test, once there is one.
std::optional<pid_t> program_child_of(pid_t parent);

// Follows the program from pause to pause. A read call ends at each pause,
// so a pause counts as new only after the read count has grown.
class Pauses {
public:
    explicit Pauses(ProcessView program) : program_(program) {}

    // Whether the program now waits at a pause it was not yet seen at; the
    // pause then counts as seen.
    bool at_new_pause();
    // Waits until it does.
    bool reach_next();

private:
    ProcessView program_;
    long long reads_seen_ = -1;
};

// The standard-output texts as a file receives them, each LF after a CR.
extern const std::string standard_output_bytes;

// Line settings compared as `stty -g` would show them.
bool same_line_settings(const termios& a, const termios& b);
std::string describe(const termios& settings);

} // namespace signals_e2e
