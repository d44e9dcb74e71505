// The console device: the process's controlling terminal, even when standard
// input and output are redirected, or standard error when there is none.
// It sends the console's bytes, asks the terminal where its cursor stands
// (through the conversation, which it links to the terminal), keeps the
// keys typed meanwhile for standard input and gives back at exit those no
// read took, and changes the terminal's line settings for the ask and for
// line reads, with their restoring at signals. What the console's bytes
// mean is decided elsewhere.
#pragma once

#include "console_core.h"

#include <optional>
#include <string>
#include <string_view>

namespace dos::terminal {

// Whether the console is a terminal that can be asked about its cursor.
bool is_terminal();

// The screen's size as the terminal reports it now; 80 by 25 where it reports none.
console::Size screen_size();

// Asks the terminal where its cursor stands. Empty without a terminal, or
// when it gave no answer within the bounded wait, now or at an earlier ask.
std::optional<console::Position> ask_cursor();

// While the terminal is asked, or an answer still owed is awaited at exit,
// a signal that would end or stop the process waits until the answer is
// settled, within the ask's own bound, so that it is not left for the
// shell: true when the signal is held, to be raised again then. Safe to
// call from a signal handler.
bool hold_signal(int signal_number);

// Sends bytes to the console device; what cannot be written is lost.
void send(std::string_view bytes);

// Before a message on standard error: where the console writes there too and
// left its last row unfinished, ends that row, so that the message starts a
// line of its own.
void end_console_line_on_standard_error();

// Takes, up to `most` bytes and the end of the first line, the keys that
// arrived while the terminal was asked: they belong to standard input,
// edited as the user's erase, kill and word-erase characters say. At most
// 4096 bytes are kept, the size of the terminal's own input buffer; keys
// beyond are dropped. What is left at exit goes back to the terminal's
// input, for the shell.
// `ended` tells whether the keys taken reach the end of their line (Enter,
// the end of a line or of the input; empty with an end: the input's end).
std::string take_typed_line(std::size_t most, bool& ended);

// At a pause, while an answer is still owed, the keys are read one by one
// with `read`, from standard input at this terminal, rather than edited and
// echoed by the terminal, so that no byte of the answer ever shows: waits
// for keys and takes them, edited as the user's settings say, for
// take_typed_line() and their echo for take_echo(). False, with the user's
// settings back, once a line is in, the answer is, or the input has ended.
bool read_keys_while_owed(long (*read)(char* into, std::size_t room));

// Takes what the terminal's echo would have shown of the keys that arrived
// while it was asked with its echo off, though the user has it on.
std::string take_echo();

// Around a read of a line from standard input, where that is this
// terminal: when it edits lines but does not turn Enter's CR into LF
// (`stty -icrnl`), the CR is made a line end (VEOL) for the read, so that
// Enter ends it. The signal handlers put the user's settings back.
void begin_line_read();
void end_line_read();

// Removes from terminal input a late answer to an ask that timed out.
void drop_late_answer(std::string& input);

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

// Puts back the terminal's line settings and its own colours; safe to call
// from a signal handler, and never waits: colours that the terminal cannot
// take at once (output stopped by Ctrl-S) are not reset.
void restore();

// A console write is under way that may leave colours set: restore() then
// resets them.
void colours_in_use(bool in_use);
// Tells, and forgets, whether restore() reset the colours of a write under way.
bool take_colours_lost();

// After the process was stopped and continued: line settings changed here
// need setting again. Safe to call from a signal handler.
void resume();

} // namespace dos::terminal
