#include "conio.h"

#include "console_core.h"
#include "format.h"
#include "terminal.h"
#include "vt_encoder.h"

namespace dos {

int directvideo = 1;

namespace {

console::Window window;

// Sends each character the moment it is placed while directvideo is 0.
class ScreenRoute final : public console::ScreenEffects {
public:
    explicit ScreenRoute(console::VtEncoder& encoder) : encoder_(encoder) {}

    void put(console::Position at, unsigned char glyph, std::uint8_t attribute) override
    {
        encoder_.place_every_character = directvideo == 0;
        encoder_.put(at, glyph, attribute);
        send_now();
    }

    void scroll_up(std::uint8_t attribute) override
    {
        encoder_.scroll_up(attribute);
        send_now();
    }

private:
    void send_now()
    {
        if (directvideo == 0)
            terminal::send(encoder_.take());
    }

    console::VtEncoder& encoder_;
};

// Brings the window up to date with the terminal: its size now, and the
// cursor read afresh unless only this library has moved it since.
void take_terminal_state()
{
    const console::Size size = terminal::screen_size();
    const bool resized = size != window.size;
    window.size = size;
    if (terminal::take_cursor_moved() || resized) {
        if (const auto cursor = terminal::ask_cursor())
            window.cursor = *cursor;
    }
    window.place_cursor(window.cursor);
}

} // namespace

void textattr(int attribute)
{
    window.attribute = static_cast<std::uint8_t>(attribute);
}

int cprintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string text = format_text(format, arguments);
    va_end(arguments);

    take_terminal_state();
    console::VtEncoder encoder(window.size, window.cursor);
    ScreenRoute route(encoder);
    window.write(text, route);
    encoder.finish(window.cursor);
    terminal::send(encoder.take());
    return static_cast<int>(text.size());
}

} // namespace dos
