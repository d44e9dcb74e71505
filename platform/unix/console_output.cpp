#include "console_output.h"

#include "line_settings.h"
#include "terminal.h"

#include <fcntl.h>
#include <unistd.h>

namespace dos::console_output {

namespace {

// Settings without output processing are in force, set in place of the
// cursor question's for the next write, which puts the user's back after it.
bool unprocessed_for_next_send = false;

bool is_lower_case(unsigned char byte)
{
    return byte >= 'a' && byte <= 'z';
}

termios without_processing(termios settings)
{
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    return settings;
}

// The bytes sent with `settings`, less output processing, in force for
// just the write. After it, `settings` again where they were set here (an
// answer owed); otherwise the user's are put back.
std::error_code send_unprocessed(const termios& settings, bool set_here, std::string_view bytes)
{
    if (line_settings::set(without_processing(settings))) {
        // Another program's settings are in force: they stand.
        return terminal::send(bytes);
    }
    const std::error_code error = terminal::send(bytes);
    if (set_here)
        static_cast<void>(line_settings::set(settings)); // refused only where another program's stand
    else
        line_settings::put_back();
    return error;
}

} // namespace

bool processing_changes(tcflag_t output_flags, std::string_view bytes)
{
    if ((output_flags & OPOST) == 0)
        return false;
#ifdef OLCUC
    const bool upper_case = (output_flags & OLCUC) != 0;
#else
    const bool upper_case = false;
#endif
    // What the processing may do to a byte: a line end or another control
    // rewritten, dropped, followed by fill or expanded (onlcr, ocrnl, onocr,
    // the delays, tab expansion), and with olcuc a letter made capital.
    // ESC and printable ASCII pass as they are otherwise.
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool control = (byte < 0x20 && byte != 0x1B) || byte == 0x7F;
        if (control || (upper_case && (is_lower_case(byte) || byte >= 0x80)))
            return true;
    }
    return false;
}

void put_back_unprocessed()
{
    const termios& users = line_settings::user_settings();
    if (!line_settings::set_here() || (users.c_oflag & OPOST) == 0) {
        line_settings::put_back();
        return;
    }
    // Refused where another program's settings are in force: they stand,
    // and none set here are.
    unprocessed_for_next_send = !line_settings::set(without_processing(users));
}

std::error_code send(std::string_view bytes)
{
    if (unprocessed_for_next_send) {
        unprocessed_for_next_send = false;
        // Processing is off already: the bytes go as composed, whatever they are.
        const std::error_code error = terminal::send(bytes);
        line_settings::put_back();
        return error;
    }
    if (bytes.empty() || !terminal::is_terminal())
        return terminal::send(bytes);
    // Settings set here (for an answer still owed) are those in force, and
    // those to go back to: they are known without reading them, and are
    // changed only where still in force.
    if (const termios* in_force = line_settings::settings_set_here()) {
        const termios ours = *in_force;
        if (!processing_changes(ours.c_oflag, bytes))
            return terminal::send(bytes);
        return send_unprocessed(ours, true, bytes);
    }
    // A control byte is changed by any output processing: in the
    // foreground, the settings in force are read once, as the user's.
    // Otherwise they are read first (a background job's are the
    // foreground's), and the user's only where they would change a byte.
    if (!processing_changes(OPOST, bytes) || !line_settings::read_user_settings_in_foreground()) {
        termios now{};
        if (tcgetattr(terminal::descriptor(), &now) != 0 || !processing_changes(now.c_oflag, bytes) ||
            line_settings::read_user_settings())
            return terminal::send(bytes);
    }
    if (!processing_changes(line_settings::user_settings().c_oflag, bytes))
        return terminal::send(bytes);
    return send_unprocessed(line_settings::user_settings(), false, bytes);
}

void send_from_handler(std::string_view bytes)
{
    const int fd = terminal::descriptor();
    termios now{};
    const bool unprocessed = terminal::in_foreground() && tcgetattr(fd, &now) == 0 &&
                             processing_changes(now.c_oflag, bytes);
    if (unprocessed) {
        const termios settings = without_processing(now);
        if (tcsetattr(fd, TCSANOW, &settings) != 0)
            return;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
        // Not waited for, and not told: the handler ends the run or stops it.
        // (A cast to void does not quiet the C library's warn_unused_result.)
        [[maybe_unused]] const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A handler has no one to tell of a failure: the process ends or stops next.
        static_cast<void>(fcntl(fd, F_SETFL, flags));
    }
    // As it was, so that the line settings' handler still finds its own; a
    // failure leaves it to that handler, which puts the user's back.
    if (unprocessed)
        static_cast<void>(tcsetattr(fd, TCSANOW, &now));
}

} // namespace dos::console_output
