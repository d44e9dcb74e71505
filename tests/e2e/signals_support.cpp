/*
 * Gives end-to-end tests their plumbing: scratch files, commands run under a deadline, and a
 * program watched from outside through /proc. Each question about a process rereads its /proc
 * file, so an answer holds only for that instant and callers repeat it through the polling helper.
 * Pause tracking builds on this by pairing "blocked in a read of descriptor 0" with a growing read
 * count, and the tracker's last count is the only state kept between such questions. The rest
 * compares and prints terminal line settings.
 */
#include "signals_support.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace signals_e2e {

namespace {

// CI starts the tests with standard input closed. A pipe or terminal that a
// test opens would then take descriptor 0 and be lost when a child's
// standard streams are set up, so the numbers are kept taken from the start.
[[maybe_unused]] const bool standard_streams_held = [] {
    for (int fd = 0; fd <= 2; ++fd) {
        // open() returns the lowest free descriptor, so going upwards makes each closed number get
        // filled by itself.
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", O_RDWR);
    }
    return true;
}();

std::vector<std::string> words_of(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

} // namespace

bool eventually(const std::function<bool()>& ready, Milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Tested before the deadline, so the condition is tried at least once even with a zero
        // limit, and once more after the last sleep.
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "newline-signals-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards the pattern holds the real directory name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    root_ = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string ScratchDirectory::path(std::string_view name) const
{
    return root_ + "/" + std::string(name);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Read through to the end rather than by size, since /proc files report a size of 0.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string quoted(std::string_view word)
{
    std::string q = "'";
    for (const char c : word) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and reopens: it's becomes 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

CommandResult run_command(const std::vector<std::string>& argv, Milliseconds limit)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        // The copy made by dup2 lacks close-on-exec and survives execvp, while the original pipe
        // ends close there.
        dup2(out[1], STDOUT_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails; _exit keeps the forked copy from running the parent's
        // exit handlers or flushing its buffers.
        _exit(127);
    }
    // While the parent held this write end, reading could never meet end of file.
    close(out[1]);
    CommandResult result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool open_pipe = true;
    int wait_status = 0;
    for (;;) {
        if (open_pipe) {
            pollfd p{out[0], POLLIN, 0};
            // Draining while the command runs keeps a full pipe from blocking it; the 10 ms bound
            // lets the loop get to its exit and deadline checks.
            if (poll(&p, 1, 10) > 0) {
                char buffer[4096];
                const ssize_t n = read(out[0], buffer, sizeof buffer);
                if (n > 0)
                    result.output.append(buffer, static_cast<std::size_t>(n));
                else
                    open_pipe = false;
            }
        } else {
            std::this_thread::sleep_for(5ms);
        }
        if (waitpid(pid, &wait_status, WNOHANG) == pid) {
            // What the command wrote just before it ended.
            for (char buffer[4096];;) {
                const ssize_t n = read(out[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                result.output.append(buffer, static_cast<std::size_t>(n));
            }
            result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child so no zombie remains; status stays -1, and the output read
            // so far is returned.
            waitpid(pid, &wait_status, 0);
            break;
        }
    }
    close(out[0]);
    return result;
}

namespace {

// The fields of /proc/PID/stat from the state on (field 3); the command
// name before them, in parentheses, may hold spaces.
std::vector<std::string> status_fields(pid_t pid)
{
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The last parenthesis is the one that counts, as the name may contain some too: "7 (a) b) S
    // 1" gives "S", "1".
    const auto close_paren = stat.rfind(')');
    if (close_paren == std::string::npos)
        return {};
    return words_of(stat.substr(close_paren + 1));
}

} // namespace

char ProcessView::state() const
{
    const auto fields = status_fields(pid_);
    return fields.empty() ? 0 : fields[0][0];
}

std::optional<int> ProcessView::ended_with() const
{
    // exit_code, field 52, is the status as waitpid() would give it.
    const auto fields = status_fields(pid_);
    if (fields.size() < 50 || fields[0] != "Z")
        return std::nullopt;
    // The list starts at field 3, so field 52 has index 52 - 3 = 49.
    return std::stoi(fields[49]);
}

bool ProcessView::reading_standard_input() const
{
    // The system call in progress, then its arguments: read(0, ...).
    const auto fields = words_of(read_file("/proc/" + std::to_string(pid_) + "/syscall"));
    // A running process shows a single word here, hence the size check; requiring 'S' excludes one
    // stopped during the read.
    return fields.size() >= 2 && fields[0] == std::to_string(SYS_read) && fields[1] == "0x0" && state() == 'S';
}

long long ProcessView::reads() const
{
    const auto fields = words_of(read_file("/proc/" + std::to_string(pid_) + "/io"));
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
        if (fields[i] == "syscr:")
            return std::stoll(fields[i + 1]);
    }
    return -1;
}

std::optional<pid_t> program_child_of(pid_t parent)
{
    const std::string task = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent);
    for (const auto& child : words_of(read_file(task + "/children"))) {
        std::string name = read_file("/proc/" + child + "/comm");
        // comm ends with a newline, and a child that has not yet called exec still bears its
        // parent's name, so it is passed over.
        if (name == "newline-test\n")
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
    // If 40 was accepted, polling the same blocked read gives 40 again and is refused; 41 marks
    // the next pause. An unreadable count, -1, never passes.
    if (!program_.reading_standard_input() || reads <= reads_seen_)
        return false;
    reads_seen_ = reads;
    return true;
}

bool Pauses::reach_next()
{
    return eventually([&] { return at_new_pause(); });
}

const std::string standard_output_bytes =
    "Printf test\r\n\r\nThis should be 2 lines down and left justified\r\n"
    "\r\n\r\n"
    "Test #2"
    "\r\nMore text\r\n"
    "CR/LF testing (forced newline)\r\r\n\r\r\n"
    "Should be 2 lines down and left justified\r\r\n";

bool same_line_settings(const termios& a, const termios& b)
{
    // Compared field by field, leaving out line speeds and any padding.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string describe(const termios& settings)
{
    char text[64];
    std::snprintf(text, sizeof text, "%x:%x:%x:%x", settings.c_iflag, settings.c_oflag, settings.c_cflag,
                  settings.c_lflag);
    std::string described = text;
    for (const cc_t c : settings.c_cc) {
        std::snprintf(text, sizeof text, ":%x", c);
        described += text;
    }
    return described;
}

} // namespace signals_e2e
