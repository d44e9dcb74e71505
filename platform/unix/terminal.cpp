#include "terminal.h"

#include "colours.h"
#include "conversation.h"
#include "write_fully.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <utility>

namespace dos::terminal {

namespace {

enum class Device { unopened, terminal, standard_error };

Device device = Device::unopened;
int fd = -1;
// The console's last byte sent was not a line end.
bool console_line_open = false;
// A write is under way that may have left colours set; a stop reset them.
volatile sig_atomic_t colours_set = 0;
volatile sig_atomic_t colours_lost = 0;

// The line settings as the user has them, and those in force while
// `settings_in_force` names one of the two slots: a signal handler then
// puts back the first, and after a stop sets again the slot in force. A
// change fills the slot not in force and then names it, so that a handler
// finds a whole copy, and the right one, at every instant.
termios user_settings;
termios changed_settings[2];
volatile sig_atomic_t settings_in_force = 0; // 0: the user's; 1 or 2: a slot
void open_device()
{
    if (device != Device::unopened)
        return;
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Never on a standard stream's number, even where the start-up could
    // not keep a closed one taken: the console would turn into that stream.
    if (fd >= 0 && fd <= STDERR_FILENO) {
        const int above = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fd);
        fd = above;
    }
    if (fd >= 0 && isatty(fd)) {
        device = Device::terminal;
    } else {
        if (fd >= 0)
            ::close(fd);
        fd = STDERR_FILENO;
        device = Device::standard_error;
    }
}

long long now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Line editing and echo off, so that an answer can be read as it comes and
// is not shown; reads return at once.
termios answer_settings()
{
    termios settings = user_settings;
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
// the rest of one cut at the deadline, never shows on the screen. Keys
// typed meanwhile are shown when a pause reads them (read_keys_while_owed).
termios late_answer_settings()
{
    termios settings = user_settings;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    return settings;
}

// The line settings, through signals that interrupt the change.
bool set_settings(const termios& settings)
{
    for (;;) {
        if (tcsetattr(fd, TCSANOW, &settings) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Compared as far as the settings set here differ from the user's: the
// driver may keep other fields (the line's speed, its hardware) its own way.
bool same_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Whether the settings in force are still those set here: where another
// program on the terminal (a pager, the shell) changed them since, they are
// its own, and stay. Safe to call from a signal handler.
bool still_set_here()
{
    termios now{};
    return settings_in_force && tcgetattr(fd, &now) == 0 &&
           same_settings(now, changed_settings[settings_in_force - 1]);
}

// Whether this process's group has the terminal: a job in the background
// that set line settings would be stopped (SIGTTOU), and those in force are
// the foreground's, not the user's. Safe to call from a signal handler.
bool in_foreground()
{
    const pid_t foreground = tcgetpgrp(fd);
    return foreground != -1 && foreground == getpgrp();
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

// Continues seen, counted by resume().
volatile sig_atomic_t continues = 0;

// Waits until the job is in the foreground, stopped meanwhile as the
// terminal stops a background job that sets line settings, so that the
// settings then read are the user's. False where the job cannot be stopped
// (SIGTTOU ignored or blocked, or a group that no shell controls, where a
// stop is discarded).
bool wait_for_foreground()
{
    while (!in_foreground()) {
        const int seen = continues;
        if (kill(0, SIGTTOU) != 0 || continues == seen)
            return false;
    }
    return true;
}

bool change_settings(const termios& settings)
{
    const int spare = settings_in_force == 1 ? 1 : 0;
    changed_settings[spare] = settings;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    settings_in_force = spare + 1;
    return set_settings(settings);
}

// The user's settings are named as the ones in force before they are set,
// so that a stop meanwhile sets them again after `fg`, not the ones being
// left; the handlers go on putting them back until they are.
void put_back_settings()
{
    if (still_set_here())
        change_settings(user_settings);
    settings_in_force = 0;
}

// Changes settings set here for others, unless another program has changed
// them since: then they stay its own, and none set here are in force.
bool change_own_settings(const termios& settings)
{
    if (settings_in_force && !still_set_here()) {
        settings_in_force = 0;
        return false;
    }
    return change_settings(settings);
}

// The user's settings, read afresh unless settings changed here are in
// force: those are not the user's.
bool read_user_settings()
{
    return settings_in_force != 0 || (wait_for_foreground() && tcgetattr(fd, &user_settings) == 0);
}

bool write_all(std::string_view bytes)
{
    return write_fully(fd, bytes) == 0;
}

// The terminal as the conversation about its cursor reaches it, with the
// answer settings in force: reads return at once.
class Link final : public console::TerminalLink {
public:
    bool send(std::string_view bytes) override { return write_all(bytes); }

    std::string receive(long long until, std::size_t most) override
    {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(std::max(until - now(), 0LL)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return {};
            std::string bytes(std::min(most, std::size_t{4096}), '\0');
            const ssize_t n = ::read(fd, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.resize(static_cast<std::size_t>(n));
                return bytes;
            }
            // A terminal gone away reads as nothing at once.
            if (n == 0 || (errno != EINTR && errno != EAGAIN) || now() >= until)
                return {};
        }
    }

    long long now() override { return now_ms(); }
};

// Never destroyed: give_back_input() takes the keys at exit, when namespace-scope
// objects may already be gone.
Link& link = *new Link;
console::Conversation& conversation = *new console::Conversation(link);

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

// A session has one controlling terminal, the console's: a descriptor is
// it when it is the terminal of this process's session.
bool is_controlling_terminal(int descriptor)
{
    const pid_t session = tcgetsid(descriptor);
    return session != -1 && session == getsid(0);
}

} // namespace

bool is_terminal()
{
    open_device();
    return device == Device::terminal;
}

console::Size screen_size()
{
    open_device();
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        return {ws.ws_col, ws.ws_row};
    return {};
}

std::optional<console::Position> ask_cursor()
{
    if (!is_terminal() || !read_user_settings())
        return std::nullopt;
    if (!change_own_settings(answer_settings())) {
        put_back_settings();
        return std::nullopt;
    }
    asking = 1;
    const auto answer = conversation.ask(discipline_of(user_settings));
    if (conversation.answer_owed())
        change_own_settings(late_answer_settings());
    else
        put_back_settings();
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

void send(std::string_view bytes)
{
    open_device();
    write_all(bytes);
    if (!bytes.empty())
        console_line_open = bytes.back() != '\n';
}

void end_console_line_on_standard_error()
{
    if (console_line_open && (device == Device::standard_error || is_controlling_terminal(STDERR_FILENO)))
        send("\n");
}

std::string take_typed_line(std::size_t most, bool& ended)
{
    return conversation.typed().take_line(most, &ended);
}

namespace {

// Keys are read by read_keys_while_owed(), with the answer settings in force.
bool reading_keys = false;

} // namespace

bool read_keys_while_owed(long (*read)(char* into, std::size_t room))
{
    const console::LineDiscipline discipline = discipline_of(user_settings);
    const bool line_in = discipline.edits ? conversation.typed().holds_line() : !conversation.typed().empty();
    const bool go_on = conversation.answer_owed() && !line_in && is_terminal() &&
                       is_controlling_terminal(STDIN_FILENO);
    if (go_on && !reading_keys)
        reading_keys = wait_for_foreground() && change_own_settings(key_settings());
    if (go_on && reading_keys) {
        char keys[512];
        const long n = read(keys, sizeof keys);
        if (n > 0) {
            conversation.take_keys({keys, static_cast<std::size_t>(n)}, discipline);
            return true;
        }
    }
    if (reading_keys) {
        reading_keys = false;
        if (conversation.answer_owed())
            change_own_settings(late_answer_settings());
        else
            put_back_settings();
    }
    return false;
}

std::string take_echo()
{
    return conversation.typed().take_echo();
}

namespace {

// The settings in force before a line read changed them, while it has.
std::optional<termios> before_line_read;


} // namespace

void begin_line_read()
{
    termios now{};
    if (!is_terminal() || !is_controlling_terminal(STDIN_FILENO) || !wait_for_foreground() || tcgetattr(fd, &now) != 0)
        return;
    termios for_read = now;
    const bool cr_stays_cr = (now.c_iflag & (ICRNL | IGNCR)) == 0;
    if (now.c_lflag & ICANON) {
        if (cr_stays_cr && now.c_cc[VEOL] == _POSIX_VDISABLE)
            for_read.c_cc[VEOL] = '\r';
    } else {
        // Without line editing, a read waits for one key, whatever the
        // settings say of its count (VMIN) and its time (VTIME).
        for_read.c_cc[VMIN] = 1;
        for_read.c_cc[VTIME] = 0;
    }
    if (same_settings(for_read, now))
        return;
    if (!settings_in_force)
        user_settings = now;
    before_line_read = now;
    change_own_settings(for_read);
}

void end_line_read()
{
    if (!before_line_read)
        return;
    if (same_settings(*before_line_read, user_settings))
        put_back_settings();
    else
        change_own_settings(*before_line_read);
    before_line_read.reset();
}

void drop_late_answer(std::string& input)
{
    if (!conversation.answer_owed())
        return;
    conversation.drop_late_answers(input);
    // With the answer in, control characters can be echoed as the user has it.
    if (!conversation.answer_owed() && settings_in_force)
        put_back_settings();
}

namespace {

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
    const bool allowed = ioctl(fd, TIOCSTI, unreadable) != 0 && errno == EFAULT;
    munmap(unreadable, static_cast<std::size_t>(page_size));
    return allowed;
}

} // namespace

void give_back_input()
{
    // Where keys cannot go back, an answer still owed is not awaited: the
    // wait would read, and lose, the keys typed for the shell meanwhile.
    const bool can_give_back =
        is_terminal() && (conversation.answer_owed() || !conversation.typed().empty()) && keys_can_go_back();
    if (can_give_back && conversation.answer_owed() && wait_for_foreground() &&
        change_own_settings(answer_settings())) {
        asking = 1;
        conversation.end_run(discipline_of(user_settings));
    }
    // Given back as the user's line discipline takes keys, so that the
    // reader gets them line by line, as typed.
    const std::string keys = conversation.typed().take_all();
    termios unechoed_settings = user_settings;
    unechoed_settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (can_give_back && !keys.empty() && wait_for_foreground() && change_own_settings(unechoed_settings)) {
        for (const char key : keys) {
            if (ioctl(fd, TIOCSTI, &key) != 0)
                break;
        }
    }
    if (settings_in_force)
        put_back_settings();
    end_asking();
}

void restore()
{
    if (device != Device::terminal)
        return;
    if (in_foreground() && still_set_here())
        set_settings(user_settings);
    if (colours_set) {
        // Not waited for: output may be stopped (Ctrl-S) until the user goes
        // on, and a handler that waits would hold the run until then.
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
            [[maybe_unused]] const ssize_t n =
                ::write(fd, console::default_rendition.data(), console::default_rendition.size());
            fcntl(fd, F_SETFL, flags);
        }
        colours_lost = 1;
    }
}

void colours_in_use(bool in_use)
{
    colours_set = in_use;
}

bool take_colours_lost()
{
    const bool lost = colours_lost;
    colours_lost = 0;
    return lost;
}

void resume()
{
    continues = continues + 1;
    const int in_force = settings_in_force;
    termios now{};
    // Set again only where the stop left the user's settings, and from the
    // foreground: a job continued in the background changes none.
    if (device == Device::terminal && in_force && in_foreground() && tcgetattr(fd, &now) == 0 &&
        same_settings(now, user_settings))
        set_settings(changed_settings[in_force - 1]);
}

} // namespace dos::terminal
