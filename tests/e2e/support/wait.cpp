/*
 * Polls a condition every 10 ms, testing it before the deadline, so a zero limit still gets one
 * try.
 */
#include "wait.h"

#include <thread>

namespace newline_test::e2e {

bool eventually(const std::function<bool()>& ready, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

} // namespace newline_test::e2e
