// Standard input in text mode, read a character at a time from a buffer.
#include "textio.h"

#include "cursor_question.h"
#include "text_input.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace dos {

static_assert(end_of_file == text_input::InputBuffer::end_of_input);

namespace {

text_input::InputBuffer buffer;

enum class Source { unexamined, terminal, other };
Source source = Source::unexamined;

Source examined_source()
{
    if (source == Source::unexamined)
        source = isatty(STDIN_FILENO) ? Source::terminal : Source::other;
    return source;
}

long read_stdin(char* into, std::size_t room)
{
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, into, room);
        if (n >= 0)
            return n;
        // Left non-blocking by another program: a pause still waits.
        if (errno == EAGAIN) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR)
                return -1;
        } else if (errno != EINTR) {
            return n;
        }
    }
}

long read_standard_input(char* into, std::size_t room)
{
    return examined_source() == Source::terminal ? cursor_question::read_line(into, room, read_stdin)
                                                 : read_stdin(into, room);
}

// A 0x1A typed at a terminal is an ordinary character: there Ctrl-D ends
// the input and Ctrl-Z suspends the program.
bool ctrl_z_ends()
{
    return examined_source() != Source::terminal;
}

} // namespace

int _fgetc()
{
    return buffer.refill(read_standard_input, ctrl_z_ends());
}

int getchar()
{
    return buffer.next(read_standard_input, ctrl_z_ends());
}

} // namespace dos
