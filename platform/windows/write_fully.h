// Writing a whole buffer to a file or device handle, as both output routes need.
#pragma once

#include <string_view>
#include <system_error>
#include <windows.h>

namespace dos {

// Writes all of `bytes` to `handle`. Returns nothing, or the system's error
// of the write that failed (`Failure::short_write` for one that wrote
// nothing).
[[nodiscard]] std::error_code write_fully(HANDLE handle, std::string_view bytes);

} // namespace dos
