// What the run-time start-up hands to the program, and what the program's
// build hands to the start-up.
#pragma once

namespace dos {

// 1 plus the number of words after the program's name on the command line.
extern int _argc;

// Who the program is: the start-up answers --help and --version with it and
// names the program so on standard error. Each text is whole lines, or empty.
struct ProgramIdentity {
    const char* name;
    const char* version;
    // What the program does, shown in --help after the usage lines.
    const char* about;
    // Where to read more, at the end of --help.
    const char* see_also;
};

// Defined by the program's build: platform_program() in CMake.
extern const ProgramIdentity program_identity;

} // namespace dos
