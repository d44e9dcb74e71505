#include "proc.h"

#include "wait.h"

#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace newline_test::e2e {

namespace {

std::vector<std::string> words_of(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// A file of /proc, such as "1234/stat"; empty when the process is gone.
// A process that ends while the file is read makes the read fail (ESRCH),
// which a C++ stream would throw for.
std::string proc_file(const std::string& name)
{
    std::string bytes;
    const int fd = ::open(("/proc/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

std::string proc_file(pid_t pid, std::string_view name)
{
    return proc_file(std::to_string(pid) + "/" + std::string(name));
}

// The fields of /proc/PID/stat from the state on (field 3); the command
// name before them, in parentheses, may hold spaces.
std::vector<std::string> status_fields(pid_t pid)
{
    const std::string stat = proc_file(pid, "stat");
    const auto close_paren = stat.rfind(')');
    if (close_paren == std::string::npos)
        return {};
    return words_of(stat.substr(close_paren + 1));
}

// A counter of /proc/PID/io, such as "syscr:".
long long io_counter(pid_t pid, std::string_view name)
{
    const auto fields = words_of(proc_file(pid, "io"));
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
        if (fields[i] == name)
            return std::stoll(fields[i + 1]);
    }
    return -1;
}

} // namespace

char ProcessView::state() const
{
    const auto fields = status_fields(pid_);
    return fields.empty() ? 0 : fields[0][0];
}

bool ProcessView::reading_standard_input() const
{
    // The system call in progress, then its arguments: read(0, ...).
    const auto fields = words_of(proc_file(pid_, "syscall"));
    return fields.size() >= 2 && fields[0] == std::to_string(SYS_read) && fields[1] == "0x0" && state() == 'S';
}

bool ProcessView::blocked_writing() const
{
    const auto fields = words_of(proc_file(pid_, "syscall"));
    return !fields.empty() && fields[0] == std::to_string(SYS_write) && state() == 'S';
}

long long ProcessView::reads() const
{
    return io_counter(pid_, "syscr:");
}

long long ProcessView::characters_written() const
{
    return io_counter(pid_, "wchar:");
}

std::optional<int> ProcessView::ended_with() const
{
    // exit_code, field 52, is the status as waitpid() would give it.
    const auto fields = status_fields(pid_);
    if (fields.size() < 50 || fields[0] != "Z")
        return std::nullopt;
    return std::stoi(fields[49]);
}

std::optional<pid_t> child_named(pid_t parent, std::string_view name)
{
    const std::string task = std::to_string(parent) + "/task/" + std::to_string(parent);
    for (const auto& child : words_of(proc_file(task + "/children"))) {
        if (proc_file(child + "/comm") == std::string(name) + "\n")
            return static_cast<pid_t>(std::stol(child));
    }
    return std::nullopt;
}

bool Pauses::at_new_pause()
{
    // Counted while the program stays in the pause's read, the number
    // belongs to this pause and not to a read that ended just before.
    if (!program_.reading_standard_input())
        return false;
    const long long reads = program_.reads();
    if (!program_.reading_standard_input() || reads <= reads_seen_)
        return false;
    reads_seen_ = reads;
    return true;
}

bool Pauses::reach_next()
{
    return eventually([&] { return at_new_pause(); });
}

} // namespace newline_test::e2e
