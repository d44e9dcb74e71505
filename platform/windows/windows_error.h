// The failure of the Win32 call that has just failed, as the platform tells
// failures (failure.h).
#pragma once

#include <system_error>
#include <windows.h>

namespace dos {

[[nodiscard]] inline std::error_code last_windows_error() noexcept
{
    return {static_cast<int>(GetLastError()), std::system_category()};
}

} // namespace dos
