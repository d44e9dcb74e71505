#include "key_give_back.h"

#include "terminal.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace dos::key_give_back {

bool allowed()
{
    // Tried with a byte that cannot be read, so that the trial puts nothing
    // in: a kernel that allows it fails on the byte, one that refuses says
    // so before.
    const long page_size = sysconf(_SC_PAGESIZE);
    void* const unreadable = mmap(nullptr, static_cast<std::size_t>(page_size), PROT_NONE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (unreadable == MAP_FAILED)
        return false;
    const bool refused_only_the_byte = ioctl(terminal::descriptor(), TIOCSTI, unreadable) != 0 && errno == EFAULT;
    // Unmapping the page just mapped cannot fail.
    static_cast<void>(munmap(unreadable, static_cast<std::size_t>(page_size)));
    return refused_only_the_byte;
}

void give_back(std::string_view keys)
{
    for (const char key : keys) {
        if (ioctl(terminal::descriptor(), TIOCSTI, &key) != 0)
            return;
    }
}

} // namespace dos::key_give_back
