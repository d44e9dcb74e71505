/*
 * Hands the view to write again and again, cutting off what each call took, until it is empty or a
 * call fails.
 */
#include "write_fully.h"

#include "failure.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace dos {

std::error_code write_fully(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            // Waits without limit; a signal here only leads to another write.
            if (poll(&p, 1, -1) < 0 && errno != EINTR)
                return last_system_error();
            continue;
        }
        if (n < 0)
            return last_system_error();
        // Going on after no progress could loop for ever.
        if (n == 0)
            return Failure::short_write;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

} // namespace dos
