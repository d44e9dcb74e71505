// The command line on Windows: its words, and the two questions a user asks
// a program before running it.
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace dos {

// The words of the command line as Windows splits them, the program's name
// first; characters outside ASCII as '?', which none of the words that
// mean something here has.
std::vector<std::string> command_line_words();

// When the only word after the program's name is --help or -h, writes the
// usage text on standard output; when it is --version, the version line. It
// then ends the process: status 0, or 1, with a line on standard error, when
// the answer could not be written. With any other command line it returns,
// and the words are the program's.
void answer_help_or_version(const std::vector<std::string>& words);

// The line on standard error that tells that standard output failed with
// `error`, for the answer above and for the run's end alike.
void tell_standard_output_error(std::error_code error);

} // namespace dos
