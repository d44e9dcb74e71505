// Standard input's source on Unix: the terminal's line reads, or plain
// reads of a file or pipe.
#include "standard_input.h"

#include "console_rendition.h"
#include "cursor_question.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace dos {

namespace {

enum class Source { unexamined, terminal, other };
Source source = Source::unexamined;

Source examined_source()
{
    if (source == Source::unexamined)
        source = isatty(STDIN_FILENO) ? Source::terminal : Source::other;
    return source;
}

Outcome<std::size_t> read_stdin(char* into, std::size_t room)
{
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, into, room);
        if (n >= 0)
            return {static_cast<std::size_t>(n), {}};
        // Left non-blocking by another program: a pause still waits.
        if (errno == EAGAIN) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR)
                return {0, last_system_error()};
        } else if (errno != EINTR) {
            return {0, last_system_error()};
        }
    }
}

// Whether a read of standard input would return at once: a file, a pipe
// with something in it or closed.
bool input_ready()
{
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

} // namespace

Outcome<std::size_t> standard_input::read(char* into, std::size_t room)
{
    // What is typed meanwhile, and the echo of it, show in the terminal's
    // own colours; a file or a pipe with something in it takes no wait.
    if (examined_source() == Source::terminal) {
        console_rendition::reset();
        return cursor_question::read_line(into, room, read_stdin);
    }
    if (!input_ready())
        console_rendition::reset();
    return read_stdin(into, room);
}

// A 0x1A typed at a terminal is an ordinary character: there Ctrl-D ends
// the input and Ctrl-Z suspends the program.
bool standard_input::ctrl_z_ends()
{
    return examined_source() != Source::terminal;
}

} // namespace dos
