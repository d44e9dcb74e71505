// What the run-time start-up hands to the program.
#pragma once

namespace dos {

// 1 plus the number of words after the program's name on the command line.
extern int _argc;

} // namespace dos
