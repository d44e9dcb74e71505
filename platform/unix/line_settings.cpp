#include "line_settings.h"

#include "terminal.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <optional>

namespace dos::line_settings {

namespace {

// The line settings as the user has them, and those in force while
// `settings_in_force` names one of the two slots: a signal handler then
// puts back the first, and after a stop sets again the slot in force. A
// change fills the slot not in force and then names it, so that a handler
// finds a whole copy, and the right one, at every instant.
termios users;
termios changed_settings[2];
volatile sig_atomic_t settings_in_force = 0; // 0: the user's; 1 or 2: a slot
// While a change from settings set here to others is on its way, the slot
// being left (1 or 2), which stays whole: until the change is made, those
// settings are the ones in force, and a handler puts the user's back over
// them too. 0 otherwise.
volatile sig_atomic_t settings_leaving = 0;

// Continues seen, counted by set_again_after_stop().
volatile sig_atomic_t continues = 0;

// The line settings, through signals that interrupt the change.
[[nodiscard]] std::error_code write_settings(const termios& settings)
{
    for (;;) {
        if (tcsetattr(terminal::descriptor(), TCSANOW, &settings) == 0)
            return {};
        if (errno != EINTR)
            return last_system_error();
    }
}

// Compared as far as the settings set here differ from the user's: the
// driver may keep other fields (the line's speed, its hardware) its own way.
bool same_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Whether the settings in force are still those set here. Safe to call
// from a signal handler.
bool still_set_here()
{
    const int in_force = settings_in_force;
    const int leaving = settings_leaving;
    termios now{};
    return in_force && tcgetattr(terminal::descriptor(), &now) == 0 &&
           (same_settings(now, changed_settings[in_force - 1]) ||
            (leaving && same_settings(now, changed_settings[leaving - 1])));
}

[[nodiscard]] std::error_code set_in_spare_slot(const termios& settings)
{
    const int spare = settings_in_force == 1 ? 1 : 0;
    changed_settings[spare] = settings;
    settings_leaving = settings_in_force;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    settings_in_force = spare + 1;
    const std::error_code error = write_settings(settings);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    settings_leaving = 0;
    return error;
}

// The settings in force before a line read changed them, while it has.
std::optional<termios> before_line_read;

} // namespace

std::error_code read_user_settings()
{
    if (settings_in_force != 0)
        return {};
    if (!wait_for_foreground())
        return make_error_code(Failure::not_ours);
    if (tcgetattr(terminal::descriptor(), &users) != 0)
        return last_system_error();
    return {};
}

bool read_user_settings_in_foreground()
{
    return settings_in_force == 0 && terminal::in_foreground() && tcgetattr(terminal::descriptor(), &users) == 0;
}

const termios& user_settings()
{
    return users;
}

std::error_code set(const termios& settings)
{
    if (settings_in_force && !still_set_here()) {
        settings_in_force = 0;
        return make_error_code(Failure::not_ours);
    }
    return set_in_spare_slot(settings);
}

// The user's settings are named as the ones in force before they are set,
// so that a stop meanwhile sets them again after `fg`, not the ones being
// left; the handlers go on putting them back until they are.
void put_back()
{
    // Put back or not, none set here are in force after: a failure leaves
    // whatever the terminal has, which is then not ours to change.
    if (still_set_here())
        static_cast<void>(set_in_spare_slot(users));
    settings_in_force = 0;
}

bool set_here()
{
    return settings_in_force != 0;
}

const termios* settings_set_here()
{
    return settings_in_force ? &changed_settings[settings_in_force - 1] : nullptr;
}

bool wait_for_foreground()
{
    while (!terminal::in_foreground()) {
        const int seen = continues;
        if (kill(0, SIGTTOU) != 0 || continues == seen)
            return false;
    }
    return true;
}

void begin_line_read()
{
    termios now{};
    if (!terminal::is_terminal() || !terminal::is_controlling_terminal(STDIN_FILENO) || !wait_for_foreground() ||
        tcgetattr(terminal::descriptor(), &now) != 0)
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
        users = now;
    before_line_read = now;
    // Not set, the read goes on with the settings in force: the line is
    // still read, only its CR or its one key waited for as they say.
    static_cast<void>(set(for_read));
}

void end_line_read()
{
    if (!before_line_read)
        return;
    if (same_settings(*before_line_read, users))
        put_back();
    // Not set again where another program changed them meanwhile: they stand.
    else
        static_cast<void>(set(*before_line_read));
    before_line_read.reset();
}

void put_back_at_signal()
{
    // Nothing set here: the device, maybe not yet opened, is not touched.
    if (!settings_in_force || !terminal::is_terminal())
        return;
    // A handler has no one to tell of a failure: the process ends or stops next.
    if (terminal::in_foreground() && still_set_here())
        static_cast<void>(write_settings(users));
}

void set_again_after_stop()
{
    continues = continues + 1;
    const int in_force = settings_in_force;
    termios now{};
    // Set again only where the stop left the user's settings, and from the
    // foreground: a job continued in the background changes none.
    if (in_force && terminal::is_terminal() && terminal::in_foreground() &&
        tcgetattr(terminal::descriptor(), &now) == 0 && same_settings(now, users))
        // Not set again, the run goes on with the user's settings, which the
        // next ask or line read sets anew.
        static_cast<void>(write_settings(changed_settings[in_force - 1]));
}

} // namespace dos::line_settings
