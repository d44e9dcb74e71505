// Standard output as every system has it: `printf`'s stream in text mode
// (text_output.h) with its buffer and first error, on a device that each
// system supplies.
#pragma once

#include <string_view>
#include <system_error>

namespace dos::standard_output {

// Writes out what the buffer still holds.
void flush();

// The failure of the first write that failed; nothing while none did.
[[nodiscard]] std::error_code error();

// Supplied by each system: whether standard output is a character device,
// asked once, at the first write, ...
bool is_character_device();
// ... and a write of bytes out whole: nothing, or why not.
[[nodiscard]] std::error_code write(std::string_view bytes);

} // namespace dos::standard_output
