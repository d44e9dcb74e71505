#include "terminal_link.h"

#include "console_output.h"
#include "terminal.h"

#include <cerrno>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace dos::terminal_link {

namespace {

long long monotonic_ms()
{
    timespec t{};
    // The monotonic clock is there on every system the platform runs on.
    static_cast<void>(clock_gettime(CLOCK_MONOTONIC, &t));
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// When the process stopped (0 while it runs), and how long all its stops took.
std::atomic<long long> stopped_at{0};
std::atomic<long long> time_stopped{0};
static_assert(std::atomic<long long>::is_always_lock_free, "read and written by signal handlers");

class DeviceLink final : public console::TerminalLink {
public:
    [[nodiscard]] std::error_code send(std::string_view bytes) override
    {
        // The questions are the console's own bytes: no output setting may
        // rewrite them (olcuc would make ESC [ 6 n another sequence).
        return console_output::send(bytes);
    }

    [[nodiscard]] Outcome<std::string> receive(long long until, std::size_t most) override
    {
        const int fd = terminal::descriptor();
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(std::max(until - now(), 0LL)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return {{}, last_system_error()};
            if (ready == 0)
                return {{}, Failure::timed_out};
            std::string bytes(std::min(most, std::size_t{4096}), '\0');
            const ssize_t n = ::read(fd, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.resize(static_cast<std::size_t>(n));
                return {std::move(bytes), {}};
            }
            // A terminal gone away reads as nothing at once.
            if (n == 0 || (p.revents & POLLHUP))
                return {{}, Failure::hung_up};
            if (errno != EINTR && errno != EAGAIN)
                return {{}, last_system_error()};
            if (now() >= until)
                return {{}, Failure::timed_out};
        }
    }

    long long now() override { return monotonic_ms() - time_stopped.load(); }
};

} // namespace

console::TerminalLink& link()
{
    // Never destroyed: the keys are given back at exit, when namespace-scope
    // objects may already be gone.
    static DeviceLink& device = *new DeviceLink;
    return device;
}

void stopping()
{
    stopped_at = monotonic_ms();
}

void continued()
{
    if (const long long at = stopped_at.exchange(0))
        time_stopped += monotonic_ms() - at;
}

} // namespace dos::terminal_link
