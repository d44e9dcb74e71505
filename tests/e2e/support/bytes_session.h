// Runs the program on a pseudo-terminal driven from here: an emulator on the
// other side answers the program's cursor queries, and a RecordingTerminal
// keeps every byte that reaches it. Typing at the pauses is done the moment
// the program waits on its standard input.
#pragma once

#include "bytes_terminal.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace newline_test::bytes {

enum class Terminal {
    controlling, // the pseudo-terminal is the program's controlling terminal
    open_only,   // it is on the program's descriptors, but the program has no controlling terminal
    none,        // no terminal at all: every stream is a file
};

enum class Stream { terminal, file };

struct Session {
    std::string binary;
    std::vector<std::string> arguments;
    Terminal terminal = Terminal::controlling;
    // Standard input and output; with no terminal both are files, and
    // standard error is a file that takes the console's bytes.
    Stream input = Stream::terminal;
    Stream output = Stream::terminal;
    // What standard input's file holds.
    std::string input_text;
    // Typed one at a time, each when the program waits on its standard
    // input: printable ASCII ending in a CR (Enter).
    std::vector<std::string> typed_lines = {"\r", "\r"};
    int columns = 80;
    int rows = 25;
    // Where the terminal's cursor stands when the program starts (from 1).
    int start_column = 1;
    int start_row = 1;
    // Words for stty, set on the terminal before the program starts (such
    // as "olcuc"); empty leaves the pseudo-terminal's own.
    std::string line_settings;
    // The program's whole environment, as NAME=value.
    std::vector<std::string> environment = {"TERM=xterm-256color"};
    // A terminal that never answers a query.
    bool answers_queries = true;
    std::chrono::milliseconds limit{10000};
};

struct Recording {
    // False when the program was still running at the limit and was killed.
    bool in_time = false;
    std::optional<int> exit_status;
    // What reached the terminal (or, with no terminal, standard error).
    std::vector<Sequence> sequences;
    std::string standard_output;
    // Set when the echo of a typed line was not what the terminal's line
    // settings make of it; the attribution of bytes to the echo is then void.
    std::string problem;
};

Recording record(const Session& session);

// The questions the program asked; questions sent together (the cursor
// asked in both its forms) count as one.
int queries(const Recording& r);

} // namespace newline_test::bytes
