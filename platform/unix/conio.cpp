#include "conio.h"

#include "colours.h"
#include "console_core.h"
#include "cursor_question.h"
#include "cursor_tracking.h"
#include "format.h"
#include "line_settings.h"
#include "terminal.h"
#include "terminal_description.h"
#include "plain_encoder.h"
#include "vt_encoder.h"

#include <cstdlib>

namespace dos {

int directvideo = 1;

namespace {

console::Window window;
// The terminal told where its cursor stands at the last ask; otherwise the
// window's cursor is a guess, and the terminal's is moved only relatively.
bool cursor_read = false;

// How the console is shown. The environment is read once, at the first
// write, so that one run never mixes two ways of showing it.
struct Presentation {
    bool plain;
    console::Colours colours;
    bool back_colour_erase;
};

Presentation choose_presentation()
{
    const char* term = std::getenv("TERM");
    // Without a terminal the console goes to standard error, most likely
    // a file or a log, where plain text reads best.
    const bool plain = !terminal::is_terminal() || !console::takes_controls(term);
    const terminal_description::Description description =
        plain ? terminal_description::Description{} : terminal_description::describe(term);
    return {
        plain,
        console::colours_for(std::getenv("COLORTERM"), std::getenv("NO_COLOR"), description.colours),
        description.back_colour_erase,
    };
}

const Presentation& presentation()
{
    static const Presentation chosen = choose_presentation();
    return chosen;
}

// Hands the effects of a write to the encoder, and sends each character the
// moment it is placed while directvideo is 0 and the console is a terminal,
// so that its cursor steps along the text; a file gets each write whole.
class EncodingSender final : public console::ScreenEffects {
public:
    explicit EncodingSender(console::Encoder& encoder) : encoder_(encoder) {}

    void put(console::Position at, unsigned char glyph, std::uint8_t attribute) override
    {
        notice_lost_colours();
        encoder_.put(at, glyph, attribute);
        send_now();
    }

    void scroll_up(std::uint8_t attribute) override
    {
        notice_lost_colours();
        encoder_.scroll_up(attribute);
        send_now();
    }

private:
    // A stop in the middle of the write gave the terminal back its own colours.
    void notice_lost_colours()
    {
        if (line_settings::take_colours_lost())
            encoder_.rendition_lost();
    }

    void send_now()
    {
        if (directvideo == 0 && terminal::is_terminal())
            terminal::send(encoder_.take());
    }

    console::Encoder& encoder_;
};

// Brings the window up to date with the terminal: its size now, and the
// cursor read afresh unless only this library has moved it since. Where the
// terminal cannot be asked (a plain one) or gives no answer, the cursor
// follows what the terminal showed by itself meanwhile.
void take_terminal_state(bool plain)
{
    const console::Size size = terminal::screen_size();
    const bool resized = size != window.size;
    window.size = size;
    const bool moved = cursor_tracking::take_moved();
    const std::string shown = cursor_tracking::take_shown();
    if (moved || resized) {
        const auto cursor = plain ? std::nullopt : cursor_question::ask();
        cursor_read = cursor.has_value();
        if (cursor)
            window.cursor = *cursor;
        else
            window.follow_terminal(shown);
    }
    window.place_cursor(window.cursor);
}

void write_through(console::Encoder& encoder, const std::string& text)
{
    EncodingSender sender(encoder);
    window.write(text, sender);
    encoder.end_write(window.cursor, window.attribute);
    terminal::send(encoder.take());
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

    const Presentation& chosen = presentation();
    take_terminal_state(chosen.plain);
    if (chosen.plain) {
        console::PlainEncoder encoder(window.size, window.cursor);
        write_through(encoder, text);
    } else {
        console::VtEncoder encoder(window.size, window.cursor, chosen.colours);
        encoder.cursor_known = cursor_read;
        encoder.back_colour_erase = chosen.back_colour_erase;
        line_settings::colours_in_use(chosen.colours != console::Colours::none);
        write_through(encoder, text);
        line_settings::colours_in_use(false);
    }
    return static_cast<int>(text.size());
}

} // namespace dos
