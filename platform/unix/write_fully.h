// Writing a whole buffer to a descriptor, as both output routes need.
#pragma once

#include <string_view>
#include <system_error>

namespace dos {

// Writes all of `bytes` to `fd`, going on after a signal and waiting where
// the descriptor was left non-blocking. Returns nothing, or the error of the
// write that failed (`Failure::short_write` for one that wrote nothing) or
// of the wait.
[[nodiscard]] std::error_code write_fully(int fd, std::string_view bytes);

} // namespace dos
