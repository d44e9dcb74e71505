// The question to the terminal about its cursor, through the conversation,
// which it links to the terminal (terminal_link.h) with the settings built
// from the user's (line_discipline.h): the ask, the keys typed meanwhile
// and the answers that come late, kept from standard input and from the
// shell, and the keys no read took given back at exit (key_give_back.h).
#pragma once

#include "console_core.h"
#include "failure.h"
#include "text_input.h"

#include <cstddef>
#include <optional>

namespace dos::cursor_question {

// Asks the terminal where its cursor stands. Empty without a terminal, or
// when it gave no answer within the bounded wait, now or at an earlier ask.
// A console write follows it at once: where no answer is owed, the user's
// settings are back without output processing, and that write's
// console_output::send puts them back whole (console_output.h).
std::optional<console::Position> ask();

// While the terminal is asked, or an answer still owed is awaited at exit,
// a signal that would end or stop the process is held (held_signals.h)
// until every answer owed is in or its bound has passed, so that none is
// left for the shell.

// Reads up to `room` bytes from standard input at this terminal: how many,
// 0 at the input's end, or the failure.
using Read = text_input::InputBuffer::Read;

// One line of standard input at the terminal, as its line discipline
// edited and echoed it: first the keys typed while the terminal was asked,
// edited as the user's erase, kill and word-erase characters say and shown
// as its echo would have shown them (at most 4096 bytes are kept, the size
// of the terminal's own input buffer), then what `read` gives, without any
// late answer. While an answer is still owed, the keys are read one by one
// with the terminal's echo off and shown here, so that no byte of the
// answer ever shows. Returns as `read` does.
Outcome<std::size_t> read_line(char* into, std::size_t room, Read read);

// At exit: keys typed ahead that no read of standard input took go back to
// the terminal's input for whoever reads it next, and an answer still owed
// is awaited (until two seconds after its question) and taken off it, so
// that the shell gets the one and not the other. Echo is off meanwhile: the
// keys were shown when they were typed.
// Giving keys back needs TIOCSTI, which some kernels refuse: there the keys
// kept are lost, and an answer still owed is not awaited, so that no key
// typed for the shell is read and lost; the answer, if it comes, is the
// shell's.
void give_back_input();

} // namespace dos::cursor_question
