/*
 * Filters a block of input in place, in one forward pass.
 */
#include "text_input.h"

namespace dos::text_input {

Block translate(char* bytes, std::size_t length, bool ctrl_z_ends)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (ctrl_z_ends && bytes[i] == '\x1a')
            return {kept, true};
        // kept never passes i, so no unread byte is overwritten.
        if (bytes[i] != '\r')
            bytes[kept++] = bytes[i];
    }
    return {kept, false};
}

} // namespace dos::text_input
