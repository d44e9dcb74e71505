/*
 * Runs the program on a pseudo-terminal and plays the terminal's part with libvterm. The
 * constructor prepares the emulator and forks; after that bytes move only while a wait function
 * turns the loop in pump, apart from keys, which type writes directly. Each round sends due
 * replies, checks for the program's end, tests the caller's condition and then reads output into
 * the emulator. Answers the emulator gives while parsing are queued by on_answer and go out in a
 * later round.
 */
#include "vterm_pty.h"

#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace newline_test::vterm {

Screen::Screen(int columns_, int rows_)
    : columns(columns_), rows(rows_), cells(static_cast<std::size_t>(columns_ * rows_))
{
}

// Row and column count from 1 and cells lie row after row: on 80 columns, row 2 column 1 is index
// 80. Only the index as a whole is checked, so column 81 of row 1 is that same cell, while an
// index past the end throws.
const Cell& Screen::at(int row, int column) const
{
    return cells.at(static_cast<std::size_t>((row - 1) * columns + (column - 1)));
}

Cell& Screen::at(int row, int column)
{
    return cells.at(static_cast<std::size_t>((row - 1) * columns + (column - 1)));
}

// Gives one character per cell, with '?' for anything beyond ASCII, so that printed rows keep
// their width.
std::string Screen::row_text(int row) const
{
    std::string text;
    for (int column = 1; column <= columns; ++column) {
        const char32_t glyph = at(row, column).glyph;
        text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
    }
    return text;
}

std::vector<Reply> answer_at_once(const std::string& answer, int)
{
    return {{0ms, answer}};
}

namespace {

int colour_of(const VTermColor& colour, bool is_default)
{
    // Tested first because a default colour in libvterm also carries a palette or RGB value, which
    // would otherwise be reported.
    if (is_default)
        return default_colour;
    if (VTERM_COLOR_IS_INDEXED(&colour))
        return colour.indexed.idx;
    // The offset keeps direct colours apart from palette numbers: pure blue is 256 + 255 = 511,
    // not 255.
    return 256 + (colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

// Runs in the forked child and must not return into the test's code. It leaves by _exit, which
// skips the exit handlers and stream buffers copied from the parent; 126 means the input file
// could not be put in place, 127 that execv failed.
[[noreturn]] void start_program(const Run& run)
{
    if (!run.input_file.empty()) {
        const int fd = ::open(run.input_file.c_str(), O_RDONLY);
        if (fd < 0 || dup2(fd, STDIN_FILENO) < 0)
            _exit(126);
        ::close(fd);
    }
    // A colour terminal of the common kind, whatever the tests run under.
    setenv("TERM", "xterm", 1);
    unsetenv("COLORTERM");
    unsetenv("NO_COLOR");
    std::vector<const char*> argv;
    // After `sh -c script`, the next argument becomes $0 and the rest "$@", so the program and its
    // arguments need no quoting of their own. The process the parent waits for is then the shell,
    // which is why it saves the program's status and exits with it.
    const std::string script = "\"$0\" \"$@\"; status=$?; " + run.then + "\nexit $status";
    if (!run.then.empty())
        argv.insert(argv.end(), {"/bin/sh", "-c", script.c_str()});
    argv.push_back(NEWLINE_TEST_BINARY);
    for (const std::string& a : run.arguments)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    execv(argv.front(), const_cast<char* const*>(argv.data()));
    _exit(127);
}

} // namespace

VtermPty::VtermPty(const Run& run) : answerer_(run.answerer)
{
    vt_ = vterm_new(run.rows, run.columns);
    vterm_set_utf8(vt_, 1);
    vterm_screen_reset(vterm_obtain_screen(vt_), 1);
    vterm_output_set_callback(vt_, &VtermPty::on_answer, this);
    // Before the fork, so the program's first output meets the prepared screen and cursor.
    feed(run.screen_before);

    winsize size{};
    size.ws_col = static_cast<unsigned short>(run.columns);
    size.ws_row = static_cast<unsigned short>(run.rows);
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0)
        throw std::runtime_error("forkpty failed");
    if (pid_ == 0)
        start_program(run);
    // read_output drains until EAGAIN and write_master waits for room on it; a blocking descriptor
    // would hang the first.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

VtermPty::~VtermPty()
{
    // Once the end has been recorded the process is already reaped and its number may belong to
    // another, so it must not be signalled.
    if (pid_ > 0 && !ending_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        ::close(master_);
    vterm_free(vt_);
}

// libvterm calls this from within feed. It only queues, leaving the writing to send_due_replies;
// an answerer that returns nothing still has its question counted. The first question sees 0
// earlier ones.
void VtermPty::on_answer(const char* bytes, size_t length, void* self)
{
    auto& pty = *static_cast<VtermPty*>(self);
    const int earlier = pty.questions_++;
    for (Reply& reply : pty.answerer_(std::string(bytes, length), earlier))
        pty.scheduled_.push_back({Clock::now() + reply.after, std::move(reply.bytes)});
}

void VtermPty::feed(std::string_view bytes)
{
    if (!bytes.empty())
        vterm_input_write(vt_, bytes.data(), bytes.size());
}

// Writes may be partial, so what was accepted is cut off the front and the rest tried again.
// Whatever remains when it gives up is dropped without notice to the caller.
void VtermPty::write_master(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EAGAIN) {
            // A program that reads nothing for a second will not read this.
            pollfd p{master_, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the program has gone: nothing reads what is typed
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void VtermPty::type(std::string_view keys)
{
    write_master(keys);
}

void VtermPty::send_due_replies()
{
    const auto now = Clock::now();
    // In the order they were scheduled: pieces of one reply keep their order.
    while (!scheduled_.empty()) {
        // min_element picks the first of equal times, so the queue's order decides ties.
        const auto due = std::min_element(scheduled_.begin(), scheduled_.end(),
                                          [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
        if (due->due > now)
            return;
        // Taken out before the erase, which destroys the element.
        const std::string bytes = std::move(due->bytes);
        scheduled_.erase(due);
        write_master(bytes);
    }
}

void VtermPty::read_output(int timeout_ms)
{
    // With the terminal closed there is nothing to poll, but the wait must remain or pump would
    // spin until the process is reaped.
    if (output_ended_) {
        poll(nullptr, 0, timeout_ms);
        return;
    }
    pollfd p{master_, POLLIN, 0};
    // A hang-up also wakes poll, and the read below then finds the end.
    if (poll(&p, 1, timeout_ms) <= 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            feed({buffer, static_cast<std::size_t>(n)});
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EIO: the program and everything it started have closed the terminal.
        if (n == 0 || errno != EAGAIN)
            output_ended_ = true;
        return;
    }
}

void VtermPty::reap()
{
    // A process can be reaped only once; a second waitpid would fail.
    if (ending_)
        return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return;
    // The moment the end is noticed, which in a quiet round can be some 20 ms after it happened.
    ended_ = Clock::now();
    Ending ending;
    if (WIFEXITED(status))
        ending.exit_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        ending.signal = WTERMSIG(status);
    ending_ = ending;
}

bool VtermPty::pump(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        send_due_replies();
        reap();
        // Tested before the deadline, so even a limit of zero gets one full check.
        if (done())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        // Neither the program's end nor its entering a read wakes poll, so a round sleeps 20 ms at
        // most. A reply due in 7 ms shortens that to 7.
        auto wake = std::min(deadline, now + 20ms);
        for (const Scheduled& s : scheduled_)
            wake = std::min(wake, s.due);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now);
        // A reply may already be overdue, and a negative timeout would make poll wait without end.
        read_output(static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)));
    }
}

bool VtermPty::wait_for(const std::function<bool(const Screen&)>& ready, std::chrono::milliseconds limit)
{
    return pump([&] { return ready(screen()); }, limit);
}

// True at once when nothing is queued. An empty queue means the replies were handed to
// write_master, not that the program has read them.
bool VtermPty::wait_for_replies(std::chrono::milliseconds limit)
{
    return pump([&] { return scheduled_.empty(); }, limit);
}

// Looks through the "name: value" pairs for the count of read calls; -1 when it cannot be had.
long long VtermPty::reads_done() const
{
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string field;
    long long value = -1;
    while (io >> field >> value) {
        if (field == "syscr:")
            return value;
    }
    return -1;
}

bool VtermPty::reading_standard_input() const
{
    // The number and the arguments of the system call the process is blocked in.
    std::ifstream call("/proc/" + std::to_string(pid_) + "/syscall");
    long long number = -1;
    std::string descriptor;
    // A process that is not blocked shows a word in place of the number, so the extraction fails
    // and the answer is false.
    return call >> number >> descriptor && number == SYS_read && descriptor == "0x0";
}

bool VtermPty::wait_for_pause(std::chrono::milliseconds limit)
{
    long long reads = -1;
    // The count first: read after the call, it could belong to a later read.
    const bool paused = pump(
        [&] {
            reads = reads_done();
            // If 12 reads were finished at the last pause, the same read still shows 12 and is
            // refused; once it completes, the next pause shows at least 13. The starting value of
            // -1 admits a count of 0 but refuses a failed lookup.
            return !ending_ && reads > reads_before_pause_ && reading_standard_input();
        },
        limit);
    if (paused)
        reads_before_pause_ = reads;
    return paused;
}

std::optional<Ending> VtermPty::wait_for_exit(std::chrono::milliseconds limit)
{
    // Both are needed: the process can be reaped with output still unread, and the terminal can
    // close before the process is reaped.
    if (!pump([&] { return ending_ && output_ended_; }, limit))
        return std::nullopt;
    return ending_;
}

// Meaningful only once reap has set the end time.
std::chrono::milliseconds VtermPty::run_time() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(ended_ - started_);
}

Screen VtermPty::screen() const
{
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    Screen shown(columns, rows);
    VTermScreen* vts = vterm_obtain_screen(vt_);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(vts, VTermPos{row, column}, &cell);
            Cell& into = shown.at(row + 1, column + 1);
            // A cell never written holds 0; as a space it equals the blank of a freshly made
            // Screen.
            into.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
            into.foreground = colour_of(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
            into.background = colour_of(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
        }
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    // libvterm counts from 0: its row 4, column 0 becomes column 1, row 5.
    shown.cursor = {cursor.col + 1, cursor.row + 1};
    return shown;
}

} // namespace newline_test::vterm
