// What the program's end needs from standard output.
#pragma once

namespace dos::standard_output {

// Writes out what the buffer still holds.
void flush();

// The error number of the first write that failed, 0 when none did.
int error();

} // namespace dos::standard_output
