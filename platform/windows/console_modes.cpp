#include "console_modes.h"

#include <mutex>

namespace dos::console_modes {

// The mode to put back on one console handle.
struct Saved {
    HANDLE console = nullptr;
    DWORD mode = 0;
};

namespace {

// The control handler runs in a thread of its own while the main thread
// may be changing a mode or putting one back; the process ends as soon as
// the handler returns. The lock keeps the two from crossing: the handler
// waits for a change under way, and after it no mode changes any more.
std::mutex lock;
// An input and an output mode can be changed at once at most.
Saved slots[2];
bool ending = false;

void put_back(Saved& s)
{
    if (s.console) {
        // A console that refuses its own mode back has nothing else to try.
        static_cast<void>(SetConsoleMode(s.console, s.mode));
        s.console = nullptr;
    }
}

} // namespace

HANDLE screen_buffer()
{
    static const HANDLE buffer = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return buffer;
}

Needed::Needed(HANDLE console, DWORD flags)
{
    const std::lock_guard<std::mutex> held(lock);
    DWORD mode = 0;
    if (ending || !GetConsoleMode(console, &mode) || (mode & flags) == flags)
        return;
    for (Saved& s : slots) {
        if (!s.console) {
            s = {console, mode};
            saved_ = &s;
            // A console that refuses the mode shows the text in its own;
            // the read or write goes on all the same.
            static_cast<void>(SetConsoleMode(console, mode | flags));
            return;
        }
    }
}

Needed::~Needed()
{
    const std::lock_guard<std::mutex> held(lock);
    if (saved_)
        put_back(*saved_);
}

void restore()
{
    const std::lock_guard<std::mutex> held(lock);
    ending = true;
    for (Saved& s : slots)
        put_back(s);
}

} // namespace dos::console_modes
