/*
 * Hands WriteFile the unwritten rest again after each partial write, until nothing is left or a
 * call fails.
 */
#include "write_fully.h"

namespace dos {

DWORD write_fully(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            return GetLastError();
        // A successful write that took nothing would otherwise repeat this loop forever.
        if (written == 0)
            return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
    }
    return 0;
}

} // namespace dos
