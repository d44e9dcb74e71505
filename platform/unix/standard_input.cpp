// Standard input in text mode, read a character at a time from a buffer.
#include "textio.h"

#include "cursor_tracking.h"
#include "terminal.h"
#include "text_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <termios.h>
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

// Keys typed ahead while the terminal was asked with its echo off are shown
// when they are read, as the terminal's echo would have shown them.
void show_unechoed()
{
    const std::string echo = terminal::take_echo();
    if (echo.empty())
        return;
    terminal::send(echo);
    cursor_tracking::note_shown(echo);
}

// One line from the terminal, as its line discipline edited and echoed it,
// after any keys typed ahead of it.
ssize_t read_terminal_line(char* into, std::size_t room)
{
    // The echo of what is typed moves the cursor.
    cursor_tracking::note_moved();
    show_unechoed();
    while (terminal::read_keys_while_owed(read_stdin))
        show_unechoed();
    bool ended = false;
    const std::string typed = terminal::take_typed_line(room, ended);
    const std::size_t waiting = typed.size();
    std::memcpy(into, typed.data(), waiting);
    // Without line editing, the keys there are what a read would give.
    if (ended || waiting == room || (waiting > 0 && !terminal_input().edits))
        return static_cast<ssize_t>(waiting);

    for (;;) {
        terminal::begin_line_read();
        const ssize_t n = read_stdin(into + waiting, room - waiting);
        terminal::end_line_read();
        if (n <= 0)
            return waiting > 0 ? static_cast<ssize_t>(waiting) : n;
        // The settings the line was read and echoed with, before dropping a
        // late answer may put the user's back.
        const TerminalInput input = terminal_input();
        std::string line(into + waiting, static_cast<std::size_t>(n));
        terminal::drop_late_answer(line);
        if (input.echoes)
            cursor_tracking::note_shown(text_input::echo_of(line, input.echoes_controls_as_caret));
        if (input.cr_ends_lines)
            std::replace(line.begin(), line.end(), '\r', '\n');
        if (!line.empty() || waiting > 0) {
            std::memcpy(into + waiting, line.data(), line.size());
            return static_cast<ssize_t>(waiting + line.size());
        }
    }
}

} // namespace

namespace {

long read_standard_input(char* into, std::size_t room)
{
    return examined_source() == Source::terminal ? read_terminal_line(into, room) : read_stdin(into, room);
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
