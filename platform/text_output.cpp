/*
 * Puts a CR before each LF, either into a new string or through a fixed buffer.
 */
#include "text_output.h"

namespace dos::text_output {

std::string with_cr_before_lf(std::string_view text)
{
    std::string translated;
    // Room for the worst case, a text of LFs alone.
    translated.reserve(text.size() * 2);
    for (const char c : text) {
        if (c == '\n')
            translated += '\r';
        translated += c;
    }
    return translated;
}

void Buffer::add(std::string_view text, WriteOut write_out)
{
    for (const char c : text) {
        if (c == '\n')
            put('\r', write_out);
        put(c, write_out);
    }
}

void Buffer::flush(WriteOut write_out)
{
    write_out(bytes_, held_);
    held_ = 0;
}

void Buffer::put(char byte, WriteOut write_out)
{
    // Flushes only when another byte comes, so a full buffer stays held until then.
    if (held_ == size)
        flush(write_out);
    bytes_[held_++] = byte;
}

} // namespace dos::text_output
