// Running other programs from the end-to-end tests: every run has a time
// bound, and how a program ended is told the same way for every harness.
#pragma once

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace newline_test::e2e {

// How a program ended: by exiting with a status, or by a signal.
struct Ending {
    std::optional<int> status{};
    std::optional<int> signal{};
    friend bool operator==(const Ending&, const Ending&) = default;
};

// What a wait status from waitpid() tells.
Ending ending_of(int wait_status);
void PrintTo(const Ending& ending, std::ostream* out);

// This process's environment, as NAME=value, without the variables named.
std::vector<std::string> environment_without(const std::vector<std::string>& names);

struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> environment = environment_without({});
    std::string input = "/dev/null";
    // Standard output goes to this file; left empty, it is collected.
    std::string output{};
    std::string errors = "/dev/null";
    // A session of its own leaves the program without a controlling terminal.
    bool own_session = false;
};

struct Finished {
    // False when the program was still running at the bound and was killed.
    bool in_time = false;
    // Empty when the program did not exit by itself (a signal ended it).
    std::optional<int> exit_status;
    std::string output;
};

Finished run(const Launch& launch, std::chrono::milliseconds limit);

// CI starts the tests with standard input closed. A pipe or terminal made
// then would take descriptor 0 and be lost where a child's standard streams
// are set up, so the three numbers are kept taken from the first child on.
void hold_standard_descriptors();

// All of `bytes` to `fd`, through interrupted calls. A non-blocking
// descriptor that takes nothing for a second ends it: its reader stopped.
// False when not all of `bytes` went in.
bool write_all(int fd, std::string_view bytes);

// The words as exec takes them, ending in a null pointer.
std::vector<char*> exec_words(const std::vector<std::string>& words);
// In a child between fork and exec: `target` opened on `path`; exits 126
// when it cannot be.
void redirect(int target, const char* path, int flags);

} // namespace newline_test::e2e
