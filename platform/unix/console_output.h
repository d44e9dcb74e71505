// The console's own bytes (texts, moves, colours, questions) on their way to
// the terminal: they are the program talking to the terminal, not text for
// the line discipline to translate, so they reach it exactly as composed
// whatever the tty's output settings (onlcr, ocrnl, olcuc, ...). Standard
// output and the echo of typed keys keep those settings.
#pragma once

#include <string_view>
#include <system_error>
#include <termios.h>

namespace dos::console_output {

// Whether output processing with the output flags `output_flags` could
// change any of `bytes`.
bool processing_changes(tcflag_t output_flags, std::string_view bytes);

// Sends the console's bytes in one burst. Where the settings in force would
// change some of them, output processing is off while they go out: set in
// the line settings' slots, so that a signal's handler puts the user's back
// and a stop sets them again after `fg`, and put back right after the
// write. A job in the background that cannot be stopped, or a terminal whose
// settings cannot be read or changed, gets them through its own settings.
[[nodiscard]] std::error_code send(std::string_view bytes);

// Where settings set here (the cursor question's) are to be left for the
// user's right before a console write: the user's without output
// processing, in one change, where they process output. The next send()
// then sends through them and puts the user's back after its bytes, in
// place of setting them once more for the write.
void put_back_unprocessed();

// The same from a signal's handler, without waiting: nothing is sent where
// the terminal cannot take it at once (output stopped by Ctrl-S). Safe to
// call from a signal handler.
void send_from_handler(std::string_view bytes);

} // namespace dos::console_output
