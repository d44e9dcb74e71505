// The console library on a terminal: the window brought up to date with the
// terminal, each write encoded and sent.
#include "conio.h"

#include "console_library.h"
#include "cursor_question.h"
#include "cursor_tracking.h"
#include "line_settings.h"
#include "plain_encoder.h"
#include "presentation.h"
#include "terminal.h"
#include "terminal_description.h"
#include "vt_encoder.h"

#include <cstdlib>

namespace dos {

namespace {

using console_library::window;
// The terminal told where its cursor stands at the last ask; otherwise the
// window's cursor is a guess, and the terminal's is moved only relatively.
bool cursor_known = false;

// The environment is read once, at the first write, so that one run never
// mixes two ways of showing the console.
const console::Presentation& presentation()
{
    static const console::Presentation chosen = console::choose_presentation(
        terminal::is_terminal(), {std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("NO_COLOR")},
        terminal_description::describe);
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
        if (line_settings::take_colours_lost()) {
            encoder_.rendition_lost();
            line_settings::colours_in_use(true);
        }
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
        cursor_known = cursor.has_value();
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

void console_library::write(const std::string& text)
{
    const console::Presentation& chosen = presentation();
    take_terminal_state(chosen.plain);
    if (chosen.plain) {
        console::PlainEncoder encoder(window.size, window.cursor);
        write_through(encoder, text);
    } else {
        // One encoder for the run: the rendition that a write leaves in
        // force holds until something else is shown, and the next write
        // goes on in it.
        static console::VtEncoder encoder(window.size, window.cursor, chosen.colours);
        encoder.begin_write(window.size, window.cursor);
        if (line_settings::take_colours_lost())
            encoder.rendition_lost();
        else if (!line_settings::colours_in_force())
            encoder.rendition_ended();
        encoder.cursor_known = cursor_known;
        encoder.back_colour_erase = chosen.back_colour_erase;
        line_settings::colours_in_use(chosen.colours != console::Colours::none);
        write_through(encoder, text);
        line_settings::colours_in_use(encoder.rendition_set());
    }
}

} // namespace dos
