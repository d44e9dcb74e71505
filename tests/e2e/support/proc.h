// What /proc tells about a running program: whether it waits at a pause,
// reading its standard input, and how it ended before it was collected.
#pragma once

#include <optional>
#include <string_view>
#include <sys/types.h>

namespace newline_test::e2e {

class ProcessView {
public:
    explicit ProcessView(pid_t pid) : pid_(pid) {}

    pid_t pid() const { return pid_; }
    // The state letter ('S' sleeping, 'T' stopped, ...); 0 once it is gone.
    char state() const;
    // Asleep in a read of descriptor 0: the program waits at a pause.
    bool reading_standard_input() const;
    // Asleep in a write call: what it writes is not being taken.
    bool blocked_writing() const;
    // Read calls made so far, finished or interrupted; -1 when unknown.
    long long reads() const;
    // Bytes its write calls took, before any terminal translated them; -1
    // when unknown.
    long long characters_written() const;
    // The wait status of a process that has ended and not been collected.
    std::optional<int> ended_with() const;

private:
    pid_t pid_;
};

// The first child of `parent` whose command name is `name`.
std::optional<pid_t> child_named(pid_t parent, std::string_view name);

// Follows a program from pause to pause. A read call ends at each pause,
// so a pause counts as new only after the read count has grown.
class Pauses {
public:
    explicit Pauses(ProcessView program) : program_(program) {}

    // Whether the program now waits at a pause it was not yet seen at; the
    // pause then counts as seen.
    bool at_new_pause();
    // Waits until it does; false when it does not within the bound.
    bool reach_next();

private:
    ProcessView program_;
    long long reads_seen_ = -1;
};

} // namespace newline_test::e2e
