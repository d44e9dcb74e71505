// Text-mode output to standard output, without the device: each LF sent as
// CR LF, and the buffer that holds output for a file.
#pragma once

#include "failure.h"

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace dos::text_output {

// `text` as text mode sends it: a CR before each LF.
std::string with_cr_before_lf(std::string_view text);

// Output held for a file or pipe: 512 bytes, written out when they are full
// and more comes, and at the end. `write_out` takes a std::string_view.
class Buffer {
public:
    static constexpr std::size_t size = 512;

    // Adds `text` with a CR before each LF, handing each full buffer to
    // `write_out` before it takes more.
    template <class WriteOut>
    void add(std::string_view text, WriteOut write_out)
    {
        for (const char c : text) {
            if (c == '\n')
                put('\r', write_out);
            put(c, write_out);
        }
    }

    // Hands what is held to `write_out`, and holds nothing.
    template <class WriteOut>
    void flush(WriteOut write_out)
    {
        write_out(std::string_view(bytes_, held_));
        held_ = 0;
    }

private:
    template <class WriteOut>
    void put(char byte, WriteOut write_out)
    {
        if (held_ == size)
            flush(write_out);
        bytes_[held_++] = byte;
    }

    char bytes_[size]{};
    std::size_t held_ = 0;
};

// Standard output's stream: printf's text in text mode, straight to a
// character device or held in the buffer for anything else, and the first
// error, after which nothing more is written, so that a file never holds
// output with a gap in it. The device is examined once, at the first write.
class Stream {
public:
    struct Device {
        // Whether standard output takes each write at once.
        bool (*is_character)();
        // Writes bytes out whole; nothing, or why not.
        std::error_code (*write)(std::string_view bytes);
    };

    constexpr explicit Stream(Device device) : device_(device) {}

    // The characters produced, before CRs are added; or why the format
    // cannot be made, with nothing written.
    Outcome<std::size_t> print(const char* format, va_list arguments);
    // Writes out what the buffer still holds.
    void flush();
    // The first write's failure; nothing while none failed.
    [[nodiscard]] std::error_code error() const;

private:
    enum class Kind { unexamined, character, other };

    void write_out(std::string_view bytes);

    Device device_;
    Kind kind_ = Kind::unexamined;
    Buffer buffer_;
    // The first failure in its parts: a std::error_code cannot be
    // constant-initialised, and the stream must be ready before any
    // constructor runs.
    int first_error_ = 0;
    const std::error_category* first_error_category_ = nullptr;
};

} // namespace dos::text_output
