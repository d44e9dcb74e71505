/*
 * Formats text, then either translates it and writes it at once or has the buffer translate it and
 * write it in blocks. Both paths end in write_out(), which drops everything after the first
 * failure. Held bytes go out only on a full buffer or flush(), so error() covers them only after a
 * flush.
 */
#include "text_output.h"

#include "format.h"

namespace dos::text_output {

std::string with_cr_before_lf(std::string_view text)
{
    std::string translated;
    translated.reserve(text.size() * 2);
    for (const char c : text) {
        if (c == '\n')
            translated += '\r';
        translated += c;
    }
    return translated;
}

Outcome<std::size_t> Stream::print(const char* format, va_list arguments)
{
    const Outcome<std::string> formatted = format_text(format, arguments);
    if (!formatted)
        return {0, formatted.error};
    const std::string& text = formatted.value;
    if (kind_ == Kind::unexamined)
        kind_ = device_.is_character() ? Kind::character : Kind::other;
    if (kind_ == Kind::character)
        write_out(with_cr_before_lf(text));
    else
        buffer_.add(text, [this](std::string_view bytes) { write_out(bytes); });
    // A failed write still returns the count here; only error() tells of it.
    return {text.size(), {}};
}

void Stream::flush()
{
    buffer_.flush([this](std::string_view bytes) { write_out(bytes); });
}

std::error_code Stream::error() const
{
    if (!first_error_category_)
        return {};
    return {first_error_, *first_error_category_};
}

void Stream::write_out(std::string_view bytes)
{
    // Flushing an empty buffer arrives here too and must not reach the device.
    if (first_error_category_ || bytes.empty())
        return;
    if (const std::error_code error = device_.write(bytes)) {
        first_error_ = error.value();
        first_error_category_ = &error.category();
    }
}

} // namespace dos::text_output
