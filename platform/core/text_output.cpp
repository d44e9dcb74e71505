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

int Stream::print(const char* format, va_list arguments)
{
    const std::string text = format_text(format, arguments);
    if (kind_ == Kind::unexamined)
        kind_ = device_.is_character() ? Kind::character : Kind::other;
    if (kind_ == Kind::character)
        write_out(with_cr_before_lf(text));
    else
        buffer_.add(text, [this](std::string_view bytes) { write_out(bytes); });
    return static_cast<int>(text.size());
}

void Stream::flush()
{
    buffer_.flush([this](std::string_view bytes) { write_out(bytes); });
}

void Stream::write_out(std::string_view bytes)
{
    if (first_error_ == 0 && !bytes.empty())
        first_error_ = device_.write(bytes);
}

} // namespace dos::text_output
