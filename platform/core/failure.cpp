/*
 * Gives `Failure` values their category and texts, and wraps errno in the generic category.
 */
#include "failure.h"

#include <cerrno>
#include <string>

namespace dos {

namespace {

class FailureCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "platform"; }

    std::string message(int value) const override
    {
        switch (static_cast<Failure>(value)) {
        case Failure::timed_out: return "timed out";
        case Failure::hung_up: return "the terminal hung up";
        case Failure::not_ours: return "changed by another program";
        case Failure::short_write: return "not all bytes were written";
        }
        // Reached by a number that is no enumerator, such as 0.
        return "unknown failure";
    }
};

} // namespace

const std::error_category& failure_category() noexcept
{
    // Error categories compare by address, so codes made from `Failure` must share this one
    // object.
    static const FailureCategory category;
    return category;
}

// Call it before anything else can overwrite errno.
std::error_code last_system_error() noexcept
{
    return {errno, std::generic_category()};
}

} // namespace dos
