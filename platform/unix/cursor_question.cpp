#include "cursor_question.h"

#include "conversation.h"
#include "cursor_tracking.h"
#include "line_settings.h"
#include "terminal.h"
#include "terminal_description.h"
#include "text_input.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace dos::cursor_question {

namespace {

long long now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// The terminal as the conversation about its cursor reaches it, with the
// answer settings in force: reads return at once.
class Link final : public console::TerminalLink {
public:
    std::error_code send(std::string_view bytes) override
    {
        return terminal::send(bytes) ? std::error_code{} : make_error_code(Failure::short_write);
    }

    Outcome<std::string> receive(long long until, std::size_t most) override
    {
        const int fd = terminal::descriptor();
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(std::max(until - now(), 0LL)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return {{}, last_system_error()};
            if (ready == 0)
                return {{}, Failure::timed_out};
            std::string bytes(std::min(most, std::size_t{4096}), '\0');
            const ssize_t n = ::read(fd, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.resize(static_cast<std::size_t>(n));
                return {std::move(bytes), {}};
            }
            // A terminal gone away reads as nothing at once.
            if (n == 0 || (p.revents & POLLHUP))
                return {{}, Failure::hung_up};
            if (errno != EINTR && errno != EAGAIN)
                return {{}, last_system_error()};
            if (now() >= until)
                return {{}, Failure::timed_out};
        }
    }

    long long now() override { return now_ms(); }
};

// Never destroyed: give_back_input() takes the keys at exit, when namespace-scope
// objects may already be gone.
Link& link = *new Link;
// Made at the first ask, with how the terminal's description says it
// counts; none before.
console::Conversation* asked = nullptr;

console::Conversation& conversation()
{
    if (asked == nullptr)
        asked = new console::Conversation(link, terminal_description::describe(std::getenv("TERM")).report_counting);
    return *asked;
}

// Whether an answer to an ask is still owed.
bool owed()
{
    return asked != nullptr && asked->answer_owed();
}

// Line editing and echo off, so that an answer can be read as it comes and
// is not shown; reads return at once.
termios answer_settings()
{
    termios settings = line_settings::users();
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return settings;
}

// The answer settings, but reads wait for a key: a pause reads keys so
// while an answer is owed.
termios key_settings()
{
    termios settings = answer_settings();
    settings.c_cc[VMIN] = 1;
    return settings;
}

// The user's settings, except that nothing is echoed: a late answer, or
// the rest of one cut at the deadline, never shows on the screen, nor do
// keys given back at exit. Keys typed meanwhile are shown when a pause
// reads them.
termios late_answer_settings()
{
    termios settings = line_settings::users();
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    return settings;
}

// The user's settings once no answer is owed, the late answer settings
// while one is.
void settle_settings()
{
    if (conversation().answer_owed())
        line_settings::change(late_answer_settings());
    else
        line_settings::put_back();
}

// What of the user's line settings applies to keys they type.
console::LineDiscipline discipline_of(const termios& settings)
{
    const auto disabled = [](cc_t c) -> unsigned char { return c == _POSIX_VDISABLE ? 0 : c; };
    const bool extended = settings.c_lflag & IEXTEN;
    return {.edits = (settings.c_lflag & ICANON) != 0,
            .erase = disabled(settings.c_cc[VERASE]),
            .kill = disabled(settings.c_cc[VKILL]),
            .word_erase = extended ? disabled(settings.c_cc[VWERASE]) : static_cast<unsigned char>(0),
            .echoes = (settings.c_lflag & ECHO) != 0,
            .echoes_erase = (settings.c_lflag & ECHOE) != 0,
            .echoes_controls = (settings.c_lflag & ECHOCTL) != 0,
            .utf8 = (settings.c_iflag & IUTF8) != 0,
            .end_of_file = disabled(settings.c_cc[VEOF]),
            // Enter's CR ends a line at a pause even where it stays CR.
            .end_of_line = settings.c_cc[VEOL] != _POSIX_VDISABLE ? settings.c_cc[VEOL]
                           : (settings.c_iflag & (ICRNL | IGNCR)) == 0 ? static_cast<unsigned char>('\r')
                                                                        : static_cast<unsigned char>(0)};
}

// Set while the terminal is asked; a signal held meanwhile.
volatile sig_atomic_t asking = 0;
volatile sig_atomic_t held_signal = 0;

// Ends the asking, and raises a signal held meanwhile, once the line
// settings are back as the handlers want them.
void end_asking()
{
    asking = 0;
    if (const int signal_number = held_signal) {
        held_signal = 0;
        std::raise(signal_number);
    }
}

// Keys typed ahead while the terminal was asked with its echo off are shown
// when they are read, as the terminal's echo would have shown them.
void show_unechoed()
{
    if (asked == nullptr)
        return;
    const std::string echo = asked->typed().take_echo();
    if (echo.empty())
        return;
    terminal::send(echo);
    cursor_tracking::note_shown(echo);
}

// While an answer is owed, and then until the line it began is in, waits
// for keys and takes them, with the key settings in force once `reading`:
// keys that came with the echo off and the settings then put back would
// never be shown. False once a line is in, or the input has ended.
bool read_keys_while_owed(Read read, bool& reading)
{
    const console::LineDiscipline discipline = discipline_of(line_settings::users());
    const bool line_in = discipline.edits ? conversation().typed().holds_line() : !conversation().typed().empty();
    if (line_in || (!reading && !conversation().answer_owed()))
        return false;
    if (!reading)
        reading = line_settings::wait_for_foreground() && line_settings::change(key_settings());
    if (!reading)
        return false;
    char keys[512];
    const long n = read(keys, sizeof keys);
    if (n > 0)
        conversation().take_keys({keys, static_cast<std::size_t>(n)}, discipline);
    return n > 0;
}

// Takes the keys that have come, without waiting, before the echo is
// the terminal's again.
void take_waiting_keys(Read read)
{
    const console::LineDiscipline discipline = discipline_of(line_settings::users());
    pollfd p{STDIN_FILENO, POLLIN, 0};
    while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
        char keys[512];
        const long n = read(keys, sizeof keys);
        if (n <= 0)
            return;
        conversation().take_keys({keys, static_cast<std::size_t>(n)}, discipline);
    }
}

struct TerminalInput {
    bool edits = true; // ICANON
    bool echoes = false;
    bool echoes_controls_as_caret = false; // ECHOCTL
    // Enter sends a bare CR that the terminal does not turn into LF (raw
    // mode, or ICRNL off): the CR ends the line.
    bool cr_ends_lines = false;
};

TerminalInput terminal_input()
{
    termios settings{};
    if (tcgetattr(STDIN_FILENO, &settings) != 0)
        return {};
    return {.edits = (settings.c_lflag & ICANON) != 0,
            .echoes = (settings.c_lflag & ECHO) != 0,
            .echoes_controls_as_caret = (settings.c_lflag & ECHOCTL) != 0,
            .cr_ends_lines = (settings.c_iflag & (ICRNL | IGNCR)) == 0};
}

// Removes from a line read a late answer to an ask that timed out.
void drop_late_answer(std::string& line)
{
    if (!owed())
        return;
    conversation().drop_late_answers(line);
    if (!conversation().answer_owed() && line_settings::changed())
        line_settings::put_back();
}

// Whether the kernel lets keys be put back into the terminal's input
// (TIOCSTI): Linux refuses it from 6.2 on where dev.tty.legacy_tiocsti is 0,
// unless the process may administer the system. Tried with a byte that
// cannot be read, so that the trial puts nothing in: a kernel that allows
// it fails on the byte, one that refuses says so before.
bool keys_can_go_back()
{
    const long page_size = sysconf(_SC_PAGESIZE);
    void* const unreadable = mmap(nullptr, static_cast<std::size_t>(page_size), PROT_NONE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (unreadable == MAP_FAILED)
        return false;
    const bool allowed = ioctl(terminal::descriptor(), TIOCSTI, unreadable) != 0 && errno == EFAULT;
    munmap(unreadable, static_cast<std::size_t>(page_size));
    return allowed;
}

} // namespace

std::optional<console::Position> ask()
{
    if (!terminal::is_terminal() || !line_settings::read_users())
        return std::nullopt;
    if (!line_settings::change(answer_settings())) {
        line_settings::put_back();
        return std::nullopt;
    }
    asking = 1;
    const console::LineDiscipline discipline = discipline_of(line_settings::users());
    const auto answer = conversation().ask(discipline);
    // A signal held meanwhile would leave what is still owed to whoever
    // reads the terminal next, the shell: it waits for it too.
    if (held_signal)
        conversation().await_owed(discipline);
    settle_settings();
    end_asking();
    return answer;
}

bool hold_signal(int signal_number)
{
    if (!asking)
        return false;
    held_signal = signal_number;
    return true;
}

long read_line(char* into, std::size_t room, Read read)
{
    // The echo of what is typed moves the cursor.
    cursor_tracking::note_moved();
    show_unechoed();
    if (owed() && terminal::is_controlling_terminal(STDIN_FILENO)) {
        bool reading = false;
        while (read_keys_while_owed(read, reading))
            show_unechoed();
        if (reading) {
            take_waiting_keys(read);
            show_unechoed();
            settle_settings();
        }
    }
    bool ended = false;
    const std::string typed = asked != nullptr ? asked->typed().take_line(room, &ended) : std::string();
    const std::size_t waiting = typed.size();
    std::memcpy(into, typed.data(), waiting);
    // Without line editing, the keys there are what a read would give.
    if (ended || waiting == room || (waiting > 0 && !terminal_input().edits))
        return static_cast<long>(waiting);

    for (;;) {
        line_settings::begin_line_read();
        const long n = read(into + waiting, room - waiting);
        line_settings::end_line_read();
        if (n <= 0)
            return waiting > 0 ? static_cast<long>(waiting) : n;
        // The settings the line was read and echoed with, before dropping a
        // late answer may put the user's back.
        const TerminalInput input = terminal_input();
        std::string line(into + waiting, static_cast<std::size_t>(n));
        drop_late_answer(line);
        if (input.echoes)
            cursor_tracking::note_shown(text_input::echo_of(line, input.echoes_controls_as_caret));
        if (input.cr_ends_lines)
            std::replace(line.begin(), line.end(), '\r', '\n');
        if (!line.empty() || waiting > 0) {
            std::memcpy(into + waiting, line.data(), line.size());
            return static_cast<long>(waiting + line.size());
        }
    }
}

void give_back_input()
{
    // Where keys cannot go back, an answer still owed is not awaited: the
    // wait would read, and lose, the keys typed for the shell meanwhile.
    const bool can_give_back = asked != nullptr && terminal::is_terminal() &&
                               (conversation().answer_owed() || !conversation().typed().empty()) && keys_can_go_back();
    if (can_give_back && conversation().answer_owed() && line_settings::wait_for_foreground() &&
        line_settings::change(answer_settings())) {
        asking = 1;
        conversation().end_run(discipline_of(line_settings::users()));
    }
    // Given back as the user's line discipline takes keys, so that the
    // reader gets them line by line, as typed.
    // Echo is off: the keys were shown when they were typed.
    const std::string keys = asked != nullptr ? conversation().typed().take_all() : std::string();
    if (can_give_back && !keys.empty() && line_settings::wait_for_foreground() &&
        line_settings::change(late_answer_settings())) {
        for (const char key : keys) {
            if (ioctl(terminal::descriptor(), TIOCSTI, &key) != 0)
                break;
        }
    }
    if (line_settings::changed())
        line_settings::put_back();
    end_asking();
}

} // namespace dos::cursor_question
