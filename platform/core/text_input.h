// Text-mode input: the translation of bytes read from standard input, and
// the buffer they are taken from.
#pragma once

#include "failure.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dos::text_input {

struct Block {
    std::size_t length; // bytes kept at the front of the buffer
    bool ended;         // a 0x1A byte was met: the input has ended for good
};

// Drops every CR from the `length` bytes at `bytes`, moving the rest to the
// front; with `ctrl_z_ends` set, stops at the first 0x1A byte.
Block translate(char* bytes, std::size_t length, bool ctrl_z_ends);

// Standard input's buffer, from which characters are taken one at a time:
// each refill holds what one read of the system gave, with every CR
// dropped, and, where `ctrl_z_ends`, up to a 0x1A byte, which ends the
// input for good.
class InputBuffer {
public:
    static constexpr std::size_t size = 512;
    static constexpr int end_of_input = -1;
    // Reads up to `room` bytes into `into`: how many, 0 at the input's end
    // (the next read tries again), or a failure (which ends it for good).
    using Read = Outcome<std::size_t> (*)(char* into, std::size_t room);

    // The next character (0 to 255) left from the last refill; nothing
    // when all of it has been taken.
    std::optional<int> left_over();
    // Refills the buffer and takes its first character; end_of_input at
    // once after the input has ended for good.
    int refill(Read read, bool ctrl_z_ends);

private:
    char bytes_[size];
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool ended_for_good_ = false;
};

// How a terminal's echo shows typed keys: as they are, except control
// characters other than LF and tab as ^X where `controls_as_caret` is set
// (ECHOCTL).
std::string echo_of(std::string_view keys, bool controls_as_caret);

} // namespace dos::text_input
