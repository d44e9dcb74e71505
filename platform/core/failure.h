// The platform's one way of telling that something failed: a
// std::error_code, empty on success. A system's failure keeps its own
// number (errno in the generic category on Unix, GetLastError() in the
// system category on Windows); what only the platform knows as a failure
// is a `Failure`, below. A value that can fail comes back with its code
// beside it (`Outcome`). Every function that can fail is [[nodiscard]], and
// a result left unread is cast to void with a word of why.
#pragma once

#include <system_error>

namespace dos {

enum class Failure {
    // No answer, or no byte, within the bound that was set.
    timed_out = 1,
    // The terminal hung up: its input is at its end.
    hung_up,
    // Another program changed what this one set, which is then left alone.
    not_ours,
    // Fewer bytes went out than were given, with no error from the system.
    short_write,
};

const std::error_category& failure_category() noexcept;

[[nodiscard]] inline std::error_code make_error_code(Failure failure) noexcept
{
    return {static_cast<int>(failure), failure_category()};
}

// The failure of the system call that has just failed, from errno.
[[nodiscard]] std::error_code last_system_error() noexcept;

// A value, or why there is none.
template<typename Value>
struct [[nodiscard]] Outcome {
    Value value{};
    std::error_code error;

    explicit operator bool() const noexcept { return !error; }
};

} // namespace dos

template<>
struct std::is_error_code_enum<dos::Failure> : std::true_type {};
