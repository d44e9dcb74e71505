// What turns the effects of console output into bytes for a terminal.
#pragma once

#include "console_core.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace dos::console {

// CR, which every terminal takes: the cursor to the start of its row.
inline constexpr std::string_view carriage_return = "\r";

// The bytes that show console output on one kind of terminal.
class Encoder : public ScreenEffects {
public:
    // Ends a write in `attribute`: the terminal's cursor goes to `cursor`.
    // The write's rendition may stay in force after it, until the console's
    // edge resets it (VtEncoder::rendition_in_force).
    virtual void end_write(Position cursor, std::uint8_t attribute) = 0;

    // Hands over the bytes produced since the last call.
    std::string take() { return std::exchange(bytes_, {}); }

    // The terminal's rendition is not known: a reset was sent behind the
    // encoder's back (by a signal's handler), and may or may not have landed.
    virtual void rendition_unknown() {}

protected:
    ~Encoder() = default;

    std::string bytes_;
};

} // namespace dos::console
