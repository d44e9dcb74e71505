// The standard streams in text mode.
#pragma once

namespace dos {

inline constexpr int end_of_file = -1;

// Formatted output to standard output, each LF sent as CR LF: unbuffered on
// a character device, otherwise kept in a 512-byte buffer until it is full or
// the program ends. Returns the characters produced, before CRs are added,
// or -1, with nothing written, when the arguments cannot be formatted.
[[gnu::format(printf, 1, 2)]] int printf(const char* format, ...);

// The next character of standard input (0 to 255), or end_of_file.
int getchar();

// Refills standard input's buffer and takes its first character: one typed
// line at a terminal, up to 512 bytes otherwise, with every CR dropped.
// A 0x1A byte (Ctrl-Z) ends the input for good where the system makes it
// the end of text input: in a file or pipe, and at the Windows console, but
// not at a Unix terminal, where Ctrl-D ends the input and Ctrl-Z suspends
// the program. After that or a read error every call returns end_of_file
// at once.
int _fgetc();

} // namespace dos
