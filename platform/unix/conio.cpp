// The console library on a terminal: the window brought up to date with the
// terminal, each write encoded and sent in one burst.
#include "conio.h"

#include "console_library.h"
#include "console_output.h"
#include "console_rendition.h"
#include "cursor_question.h"
#include "cursor_tracking.h"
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

// A write's bytes go out in one burst on both paths: nothing else can show
// on the terminal while the window takes the write, so the cursor stepping
// along the text (directvideo 0) would be seen nowhere, and a write per
// character would only cost a system call each (and, over a network, a
// packet each).
void write_through(console::Encoder& encoder, const std::string& text)
{
    window.write(text, encoder);
    encoder.end_write(window.cursor, window.attribute);
    // A console that cannot be written shows nothing, and cprintf has no
    // error to report: the run goes on as on a screen that is not looked at.
    static_cast<void>(console_output::send(encoder.take()));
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
        if (console_rendition::take_unknown())
            encoder.rendition_unknown();
        else if (!console_rendition::in_force())
            encoder.rendition_reset();
        encoder.cursor_known = cursor_known;
        encoder.back_colour_erase = chosen.back_colour_erase;
        console_rendition::note_in_force(chosen.colours != console::Colours::none);
        write_through(encoder, text);
        console_rendition::note_in_force(encoder.rendition_in_force());
    }
}

} // namespace dos
