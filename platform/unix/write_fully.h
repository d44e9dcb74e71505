// Writing a whole buffer to a descriptor, as both output routes need.
#pragma once

#include <string_view>

namespace dos {

// Writes all of `bytes` to `fd`, going on after a signal and waiting where
// the descriptor was left non-blocking. Returns 0, or the error number of
// the write that failed (EIO for one that wrote nothing) or of the wait.
int write_fully(int fd, std::string_view bytes);

} // namespace dos
