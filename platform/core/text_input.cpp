/*
 * Filters raw input in place and hands it out one character at a time. Callers drain left_over()
 * before they call refill(), which overwrites the buffer and restarts both indexes. Once a read
 * fails or a 0x1A byte ends the input, refill() does not read again.
 */
#include "text_input.h"

namespace dos::text_input {

Block translate(char* bytes, std::size_t length, bool ctrl_z_ends)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (ctrl_z_ends && bytes[i] == '\x1a')
            return {kept, true};
        // `kept` never passes `i`, so a copy only overwrites bytes already examined: "a\r\n"
        // becomes "a\n", length 2.
        if (bytes[i] != '\r')
            bytes[kept++] = bytes[i];
    }
    return {kept, false};
}

std::optional<int> InputBuffer::left_over()
{
    if (next_ < filled_)
        return static_cast<unsigned char>(bytes_[next_++]);
    return std::nullopt;
}

int InputBuffer::refill(Read read, bool ctrl_z_ends)
{
    while (!ended_for_good_) {
        const Outcome<std::size_t> n = read(bytes_, size);
        if (!n) {
            // Nothing tells standard input's failures but the end of input.
            ended_for_good_ = true;
            break;
        }
        if (n.value == 0)
            return end_of_input; // the next call tries again
        const Block block = translate(bytes_, n.value, ctrl_z_ends);
        ended_for_good_ = block.ended;
        next_ = 0;
        filled_ = block.length;
        // A block of nothing but CRs leaves no character to return, so the loop reads again
        // instead of reporting an end.
        if (filled_ > 0)
            return static_cast<unsigned char>(bytes_[next_++]);
    }
    return end_of_input;
}

std::string echo_of(std::string_view keys, bool controls_as_caret)
{
    std::string shown;
    for (const char c : keys) {
        const auto byte = static_cast<unsigned char>(c);
        if (controls_as_caret && (byte < 0x20 || byte == 0x7F) && c != '\n' && c != '\t') {
            shown += '^';
            shown += static_cast<char>(byte ^ 0x40);
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace dos::text_input
