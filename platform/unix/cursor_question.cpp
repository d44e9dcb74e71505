#include "cursor_question.h"

#include "console_output.h"
#include "conversation.h"
#include "cursor_tracking.h"
#include "held_signals.h"
#include "key_give_back.h"
#include "line_discipline.h"
#include "line_settings.h"
#include "terminal.h"
#include "terminal_description.h"
#include "terminal_link.h"
#include "text_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace dos::cursor_question {

namespace {

using line_discipline::Quiet;

// Made at the first ask, with how the terminal's description says it
// counts; none before. Never destroyed: give_back_input() takes the keys at
// exit, when namespace-scope objects may already be gone.
console::Conversation* asked = nullptr;

console::Conversation& conversation()
{
    if (asked == nullptr)
        asked = new console::Conversation(terminal_link::link(),
                                          terminal_description::describe(std::getenv("TERM")).report_counting);
    return *asked;
}

// Whether an answer to an ask is still owed.
bool owed()
{
    return asked != nullptr && asked->answer_owed();
}

console::LineDiscipline users_discipline()
{
    return line_discipline::of(line_settings::user_settings());
}

// Sets the user's settings made quiet `how`, from the foreground: the job
// that cannot get there is `Failure::not_ours`, as the settings it would
// change are then the foreground's.
[[nodiscard]] std::error_code set_quiet(Quiet how)
{
    if (!line_settings::wait_for_foreground())
        return Failure::not_ours;
    return line_settings::set(line_discipline::quiet(line_settings::user_settings(), how));
}

// The user's settings once no answer is owed, the late answer settings
// while one is.
void settle_settings()
{
    // Not set where another program changed the settings meanwhile: those
    // stand, and the late answer may show, as that program's input.
    if (owed())
        static_cast<void>(line_settings::set(line_discipline::quiet(line_settings::user_settings(), Quiet::late_answer)));
    else
        line_settings::put_back();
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
    // Shown as the terminal would have shown it, or not at all: nothing to retry.
    static_cast<void>(terminal::send(echo));
    cursor_tracking::note_shown(echo);
}

// Reads keys with `read` and takes them: false at the input's end, or where
// it failed.
bool read_and_take_keys(Read read, const console::LineDiscipline& discipline)
{
    char keys[512];
    const Outcome<std::size_t> n = read(keys, sizeof keys);
    if (!n || n.value == 0)
        return false;
    conversation().take_keys({keys, n.value}, discipline);
    return true;
}

// While an answer is owed, and then until the line it began is in, waits
// for keys and takes them, with the key settings in force once `reading`:
// keys that came with the echo off and the settings then put back would
// never be shown. False once a line is in, or the input has ended.
bool read_keys_while_owed(Read read, bool& reading)
{
    const console::LineDiscipline discipline = users_discipline();
    const bool line_in = discipline.edits ? conversation().typed().holds_line() : !conversation().typed().empty();
    if (line_in || (!reading && !owed()))
        return false;
    if (!reading)
        reading = !set_quiet(Quiet::keys);
    if (!reading)
        return false;
    return read_and_take_keys(read, discipline);
}

// Takes the keys that have come, without waiting, before the echo is
// the terminal's again.
void take_waiting_keys(Read read)
{
    const console::LineDiscipline discipline = users_discipline();
    pollfd p{STDIN_FILENO, POLLIN, 0};
    while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
        if (!read_and_take_keys(read, discipline))
            return;
    }
}

struct TerminalInput {
    bool edits = true; // ICANON
    bool echoes = false;
    bool echoes_controls = false; // ECHOCTL: control characters shown as ^X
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
            .echoes_controls = (settings.c_lflag & ECHOCTL) != 0,
            .cr_ends_lines = (settings.c_iflag & (ICRNL | IGNCR)) == 0};
}

// Removes from a line read a late answer to an ask that timed out.
void drop_late_answer(std::string& line)
{
    if (!owed())
        return;
    conversation().drop_late_answers(line);
    if (!owed() && line_settings::set_here())
        line_settings::put_back();
}

} // namespace

std::optional<console::Position> ask()
{
    if (!terminal::is_terminal() || line_settings::read_user_settings())
        return std::nullopt;
    if (line_settings::set(line_discipline::quiet(line_settings::user_settings(), Quiet::answer))) {
        line_settings::put_back();
        return std::nullopt;
    }
    held_signals::begin();
    const console::LineDiscipline discipline = users_discipline();
    const auto answer = conversation().ask(discipline);
    // A signal held meanwhile would leave what is still owed to whoever
    // reads the terminal next, the shell: it waits for it too.
    if (held_signals::any())
        conversation().await_owed(discipline);
    // A console write follows at once: where no answer is owed, the user's
    // settings come back ready for it, in one change.
    if (owed())
        settle_settings();
    else
        console_output::put_back_unprocessed();
    held_signals::end();
    return answer;
}

Outcome<std::size_t> read_line(char* into, std::size_t room, Read read)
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
        return {waiting, {}};

    for (;;) {
        line_settings::begin_line_read();
        const Outcome<std::size_t> n = read(into + waiting, room - waiting);
        line_settings::end_line_read();
        if (!n || n.value == 0)
            return waiting > 0 ? Outcome<std::size_t>{waiting, {}} : n;
        // The settings the line was read and echoed with, before dropping a
        // late answer may put the user's back.
        const TerminalInput input = terminal_input();
        std::string line(into + waiting, n.value);
        drop_late_answer(line);
        if (input.echoes)
            cursor_tracking::note_shown(text_input::echo_of(line, input.echoes_controls));
        if (input.cr_ends_lines)
            std::replace(line.begin(), line.end(), '\r', '\n');
        if (!line.empty() || waiting > 0) {
            std::memcpy(into + waiting, line.data(), line.size());
            return {waiting + line.size(), {}};
        }
    }
}

void give_back_input()
{
    // Where keys cannot go back, an answer still owed is not awaited: the
    // wait would read, and lose, the keys typed for the shell meanwhile.
    const bool can_give_back = asked != nullptr && terminal::is_terminal() &&
                               (owed() || !asked->typed().empty()) && key_give_back::allowed();
    if (can_give_back && owed() && !set_quiet(Quiet::answer)) {
        held_signals::begin();
        conversation().end_run(users_discipline());
    }
    // Given back as the user's line discipline takes keys, so that the
    // reader gets them line by line, as typed.
    // Echo is off: the keys were shown when they were typed.
    const std::string keys = asked != nullptr ? asked->typed().take_all() : std::string();
    if (can_give_back && !keys.empty() && !set_quiet(Quiet::late_answer))
        key_give_back::give_back(keys);
    if (line_settings::set_here())
        line_settings::put_back();
    held_signals::end();
}

} // namespace dos::cursor_question
