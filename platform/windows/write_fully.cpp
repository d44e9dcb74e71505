/*
 * Calls WriteFile again on whatever is left until nothing remains or a call fails; empty input
 * succeeds without a call.
 */
#include "write_fully.h"

#include "failure.h"
#include "windows_error.h"

namespace dos {

std::error_code write_fully(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            return last_windows_error();
        // A success that took no bytes would otherwise repeat forever.
        if (written == 0)
            return Failure::short_write;
        bytes.remove_prefix(written);
    }
    return {};
}

} // namespace dos
