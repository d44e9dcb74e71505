#include "console_output.h"

#include "line_settings.h"
#include "terminal.h"

#include <fcntl.h>
#include <unistd.h>

namespace dos::console_output {

namespace {

bool is_lower_case(unsigned char byte)
{
    return byte >= 'a' && byte <= 'z';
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

std::error_code send(std::string_view bytes)
{
    termios now{};
    if (bytes.empty() || !terminal::is_terminal() || tcgetattr(terminal::descriptor(), &now) != 0 ||
        !processing_changes(now.c_oflag, bytes))
        return terminal::send(bytes);
    // Settings set here (for an answer still owed) are those to go back to;
    // otherwise the user's, read afresh from the foreground.
    const bool changed_before = line_settings::set_here();
    if (line_settings::read_user_settings())
        return terminal::send(bytes);
    termios unprocessed = changed_before ? now : line_settings::user_settings();
    unprocessed.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (line_settings::set(unprocessed)) {
        // Another program's settings are in force: they stand.
        return terminal::send(bytes);
    }
    const std::error_code error = terminal::send(bytes);
    if (changed_before)
        static_cast<void>(line_settings::set(now)); // refused only where another program's stand
    else
        line_settings::put_back();
    return error;
}

void send_from_handler(std::string_view bytes)
{
    const int fd = terminal::descriptor();
    termios now{};
    const bool unprocessed = terminal::in_foreground() && tcgetattr(fd, &now) == 0 &&
                             processing_changes(now.c_oflag, bytes);
    if (unprocessed) {
        termios settings = now;
        settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        if (tcsetattr(fd, TCSANOW, &settings) != 0)
            return;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
        // Not waited for, and not told: the handler ends the run or stops it.
        [[maybe_unused]] const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        fcntl(fd, F_SETFL, flags);
    }
    // As it was, so that the line settings' handler still finds its own.
    if (unprocessed)
        tcsetattr(fd, TCSANOW, &now);
}

} // namespace dos::console_output
