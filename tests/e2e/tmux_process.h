// Running other programs from the end-to-end tests: every run has a time
// bound, and every test has a directory of its own for the files it makes.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace newline_test::e2e {

// Standard input is /dev/null: nothing the tests launch this way reads it.
struct Launch {
    std::vector<std::string> argv;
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

// Single-quotes a word for sh.
std::string shell_quoted(std::string_view word);

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of its lifetime.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const;

private:
    std::string path_;
};

} // namespace newline_test::e2e
