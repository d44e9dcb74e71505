/*
 * Runs one program as a session describes it, at a pseudo-terminal or with its streams in files,
 * and records what it sent as sequences marked as program or echo. The parent sets up files,
 * terminal and argument arrays, forks, and the child attaches its streams and executes the
 * program. With a terminal, one loop reads the master, feeds an emulator, sends back its answers
 * and types each line when the program waits for it. Without one, the error file is replayed
 * through an emulator after the exit. Scratch files must last until standard output has been read
 * back.
 */
#include "bytes_session.h"

#include <algorithm>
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
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace newline_test::bytes {

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so it has to be called straight after the call that failed.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so the pattern holds
        // the real path afterwards.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/newline-bytes.XXXXXX";
        if (!mkdtemp(pattern.data()))
            fail("mkdtemp");
        path_ = pattern;
    }
    ~TempDir()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same directory a second time, while the other still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string read_file(const std::string& path)
{
    // A file that can't be opened reads as an empty string; record() relies on this when standard
    // output went to the terminal and no output file was made.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The line settings of a terminal as a shell leaves them: line editing and
// echo, Enter read as LF, and LF written as CR LF.
void set_line_settings(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        fail("tcgetattr");
    // The three flag words are replaced whole, so nothing of the system's defaults stays in them;
    // control characters and speed keep what tcgetattr gave.
    t.c_iflag = ICRNL;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK;
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        fail("tcsetattr");
}

// What the line settings above echo for a typed line.
std::string echo_of(const std::string& typed)
{
    std::string echo;
    // Enter is typed as CR, read as LF and echoed as CR LF, so "ab\r" comes back as the four bytes
    // "ab\r\n".
    for (const char c : typed)
        echo += c == '\r' ? std::string("\r\n") : std::string(1, c);
    return echo;
}

// In the child between fork and exec: only calls that are safe there.
void open_as(int target, const char* path, int flags)
{
    const int fd = ::open(path, flags, 0600);
    // _exit leaves alone the stdio buffers and exit handlers copied from the parent.
    if (fd < 0 || dup2(fd, target) < 0)
        _exit(126);
    ::close(fd);
}

struct ProcessIo {
    long long characters_written = 0; // wchar: what write calls took, before the terminal's translation
    long long reads = 0;              // syscr: read calls finished
};

std::optional<ProcessIo> process_io(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    ProcessIo io;
    bool written = false, read = false;
    std::string name;
    long long value;
    while (in >> name >> value) {
        if (name == "wchar:")
            io.characters_written = value, written = true;
        else if (name == "syscr:")
            io.reads = value, read = true;
    }
    // Both counters or nothing: the caller takes nullopt as "not yet" and asks again on a later
    // turn.
    if (!written || !read)
        return std::nullopt;
    return io;
}

// Whether the process sleeps in a read of its standard input.
bool waits_on_standard_input(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string first_argument;
    // The file starts with the number of the blocking system call and its arguments in hex. For a
    // running process it holds a word instead, the number fails to parse and the answer is no.
    return static_cast<bool>(in >> number >> first_argument) && number == SYS_read && first_argument == "0x0";
}

class Driver {
public:
    Driver(const Session& session, int master, pid_t pid)
        : session_(session), master_(master), pid_(pid),
          terminal_(session.columns, session.rows, session.start_column, session.start_row)
    {
    }

    void run(Recording& recording)
    {
        const auto deadline = Clock::now() + session_.limit;
        bool exited = false;
        bool hung_up = false;
        int status = 0;
        // Both conditions are needed: the program can exit while its last bytes are still unread,
        // and the terminal can hang up before the exit is collected.
        while (!(exited && hung_up)) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                if (!exited)
                    waitpid(pid_, &status, 0);
                recording.in_time = false;
                finish(recording);
                return;
            }
            pollfd p{master_, POLLIN, 0};
            // The wait is at most 10 ms, so the checks for exit, deadline and typing go on while
            // the program is silent.
            if (poll(&p, 1, 10) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0)
                    deliver(std::string_view(buffer, static_cast<std::size_t>(n)), recording);
                else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                    hung_up = true; // no descriptor of the terminal is open any more
            }
            if (!exited && waitpid(pid_, &status, WNOHANG) == pid_)
                exited = true;
            if (!exited)
                type_when_waited_for(recording);
        }
        recording.in_time = true;
        // A program ended by a signal leaves the exit status unset.
        if (WIFEXITED(status))
            recording.exit_status = WEXITSTATUS(status);
        finish(recording);
    }

private:
    void finish(Recording& recording)
    {
        terminal_.end();
        recording.sequences = terminal_.sequences();
    }

    void deliver(std::string_view bytes, Recording& recording)
    {
        // Echo comes before anything the program writes after its read, since typing waits until
        // all earlier output is in. It may arrive in pieces: with four bytes due and three read,
        // one stays in echo_left_ for the next call.
        const std::size_t echoed = std::min(bytes.size(), echo_left_.size());
        if (echoed > 0) {
            if (bytes.substr(0, echoed) != std::string_view(echo_left_).substr(0, echoed))
                recording.problem = "the echo differs from what was typed";
            terminal_.feed(bytes.substr(0, echoed), Origin::echo);
            echo_left_.erase(0, echoed);
            bytes.remove_prefix(echoed);
        }
        program_bytes_ += static_cast<long long>(bytes.size());
        // The program's "ab\n" arrives as "ab\r\n": 4 bytes less one LF gives the 3 that it wrote.
        program_bytes_ -= std::count(bytes.begin(), bytes.end(), '\n');
        terminal_.feed(bytes, Origin::program);
        const std::string answers = terminal_.take_answers();
        if (session_.answers_queries && !answers.empty() &&
            ::write(master_, answers.data(), answers.size()) != static_cast<ssize_t>(answers.size()))
            recording.problem = "the answer to a query could not be sent";
    }

    // Types the next line once the program waits for it and everything it
    // wrote before has arrived, so that the echo is told apart from it.
    void type_when_waited_for(Recording& recording)
    {
        // One line at a time: the next has to wait until the echo of the last has arrived in full.
        if (session_.input != Stream::terminal || typed_ >= session_.typed_lines.size() || !echo_left_.empty())
            return;
        if (!waits_on_standard_input(pid_))
            return;
        const auto io = process_io(pid_);
        // Just after typing, the program may still appear asleep in the read that the line is
        // about to end. Only a further finished read shows that it is waiting anew. Fewer bytes
        // than it wrote means that output is still on its way.
        if (!io || io->reads <= reads_at_last_typing_ || program_bytes_ < io->characters_written)
            return;
        if (program_bytes_ > io->characters_written)
            recording.problem = "the program's bytes do not add up";
        const std::string& line = session_.typed_lines[typed_++];
        if (::write(master_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            recording.problem = "typing failed";
        echo_left_ = echo_of(line);
        reads_at_last_typing_ = io->reads;
    }

    // Held by reference, so the session must outlive the driver.
    const Session& session_;
    int master_;
    pid_t pid_;
    RecordingTerminal terminal_;
    // What the program wrote, counted as it wrote it: the terminal's CR
    // before each LF is not the program's.
    long long program_bytes_ = 0;
    std::string echo_left_;
    std::size_t typed_ = 0;
    // Starts at -1 so that the first line can be typed even when no read has finished yet.
    long long reads_at_last_typing_ = -1;
};

} // namespace

Recording record(const Session& session)
{
    TempDir dir;
    const std::string input = dir.file("input");
    const std::string output = dir.file("output");
    const std::string errors = dir.file("errors");
    // The temporary stream closes at the end of the statement, so the input is on disk before the
    // fork.
    std::ofstream(input, std::ios::binary) << session.input_text;

    int master = -1;
    int slave = -1;
    if (session.terminal != Terminal::none) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
            fail("pseudo-terminal");
        // O_NOCTTY keeps the terminal from becoming the test's own; O_CLOEXEC drops the child's
        // spare descriptors at exec, while the dup2 copies on 0 to 2 stay open.
        slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0)
            fail("pseudo-terminal slave");
        set_line_settings(slave);
        winsize size{};
        size.ws_col = static_cast<unsigned short>(session.columns);
        size.ws_row = static_cast<unsigned short>(session.rows);
        ioctl(master, TIOCSWINSZ, &size);
    }

    std::vector<std::string> words = {session.binary};
    words.insert(words.end(), session.arguments.begin(), session.arguments.end());
    // The pointers lead into the strings of `words`, which must not change from here on. The
    // arrays are built before the fork because allocating memory in the child may not be safe.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = session.environment;
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        // Only a session leader without a terminal can take one as its controlling terminal, so
        // this comes before TIOCSCTTY.
        setsid();
        if (session.terminal == Terminal::controlling && ioctl(slave, TIOCSCTTY, 0) != 0)
            _exit(126);
        if (session.input == Stream::terminal && slave >= 0)
            dup2(slave, STDIN_FILENO);
        else
            open_as(STDIN_FILENO, input.c_str(), O_RDONLY);
        if (session.output == Stream::terminal && slave >= 0)
            dup2(slave, STDOUT_FILENO);
        else
            open_as(STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        // Standard error follows the terminal's existence alone, even when the session sends
        // standard output to a file.
        if (slave >= 0)
            dup2(slave, STDERR_FILENO);
        else
            open_as(STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        execve(argv[0], argv.data(), envp.data());
        // Reached only if execve failed.
        _exit(127);
    }

    Recording recording;
    // The parent's slave must be closed before the driver runs: while it is open, the master never
    // reports a hang-up and the loop would last until the deadline.
    if (slave >= 0) {
        ::close(slave);
        Driver(session, master, pid).run(recording);
        ::close(master);
    } else {
        const auto deadline = Clock::now() + session.limit;
        int status = 0;
        recording.in_time = true;
        while (waitpid(pid, &status, WNOHANG) != pid) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                // Collects the killed child, so that it has ended before its files are read.
                waitpid(pid, &status, 0);
                recording.in_time = false;
                break;
            }
            usleep(2000);
        }
        if (recording.in_time && WIFEXITED(status))
            recording.exit_status = WEXITSTATUS(status);
        // With no terminal there is no echo, so all of the error file counts as the program's.
        RecordingTerminal terminal(session.columns, session.rows, session.start_column, session.start_row);
        terminal.feed(read_file(errors), Origin::program);
        terminal.end();
        recording.sequences = terminal.sequences();
    }
    recording.standard_output = read_file(output);
    return recording;
}

} // namespace newline_test::bytes
