// Writing a whole buffer to a file or device handle, as both output routes need.
#pragma once

#include <string_view>
#include <windows.h>

namespace dos {

// Writes all of `bytes` to `handle`. Returns 0, or the system error code of
// the write that failed (ERROR_WRITE_FAULT for one that wrote nothing).
DWORD write_fully(HANDLE handle, std::string_view bytes);

} // namespace dos
