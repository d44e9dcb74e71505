// Text-mode translation of bytes read from standard input.
#pragma once

#include <cstddef>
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

// How a terminal's echo shows typed keys: as they are, except control
// characters other than LF and tab as ^X where `controls_as_caret` is set
// (ECHOCTL).
std::string echo_of(std::string_view keys, bool controls_as_caret);

} // namespace dos::text_input
