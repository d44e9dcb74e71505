// The files the end-to-end tests make, each test in a directory of its own.
#pragma once

#include <string>
#include <string_view>

namespace newline_test::e2e {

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

// The whole file; empty when it cannot be read.
std::string read_file(const std::string& path);
// Replaces what the file holds; throws when it cannot.
void write_file(const std::string& path, std::string_view bytes);

// Single-quotes a word for sh.
std::string shell_quoted(std::string_view word);

} // namespace newline_test::e2e
