// Text-mode output to standard output, without the device: each LF sent as
// CR LF, and the buffer that holds output for a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos::text_output {

// `text` as text mode sends it: a CR before each LF.
std::string with_cr_before_lf(std::string_view text);

// Output held for a file or pipe: 512 bytes, written out when they are full
// and more comes, and at the end.
class Buffer {
public:
    static constexpr std::size_t size = 512;
    using WriteOut = void (*)(const char* bytes, std::size_t length);

    // Adds `text` with a CR before each LF, handing each full buffer to
    // `write_out` before it takes more.
    void add(std::string_view text, WriteOut write_out);
    // Hands what is held to `write_out`, and holds nothing.
    void flush(WriteOut write_out);

private:
    void put(char byte, WriteOut write_out);

    char bytes_[size];
    std::size_t held_ = 0;
};

} // namespace dos::text_output
