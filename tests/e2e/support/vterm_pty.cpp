/*
 * Runs a program on a pseudo-terminal against a libvterm screen. Everything moves inside
 * wait_until: it sends due replies, notes the program's end, tests the caller's condition, then
 * reads output into feed, which updates the emulator and schedules answers to the program's
 * questions. The other waits are conditions handed to that loop, so between waits no output is
 * read and no scheduled reply goes out.
 */
#include "vterm_pty.h"

#include <vterm.h>

#include <algorithm>
#include <utility>

namespace newline_test::e2e {

namespace {

int colour_of(const VTermColor& colour, bool is_default)
{
    if (is_default)
        return default_colour;
    if (VTERM_COLOR_IS_INDEXED(&colour))
        return colour.indexed.idx;
    // Direct colours start at 256, above the one-byte palette indexes, so the two cannot collide:
    // red 1, green 2, blue 3 gives 256 + 66051 = 66307.
    return 256 + (colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

PtyLaunch launch_of(const Run& run)
{
    return {.argv = run.command,
            .environment = run.environment,
            .size = run.size,
            .controlling = run.controlling,
            .input = run.input_file,
            .output = run.output_file};
}

} // namespace

std::vector<Reply> answer_at_once(const std::string& answer, int)
{
    return {{0ms, answer}};
}

std::vector<Reply> never(const std::string&, int)
{
    return {};
}

VtermPty::VtermPty(const Run& run)
    : answerer_(run.answerer), on_output_(run.on_output), pty_(launch_of(run))
{
    // The program's output waits in the terminal until the emulator reads
    // it, after what stood on the screen before.
    vt_ = vterm_new(run.size.rows, run.size.columns);
    vterm_set_utf8(vt_, 1);
    vterm_screen_reset(vterm_obtain_screen(vt_), 1);
    vterm_output_set_callback(vt_, &VtermPty::on_answer, this);
    if (!run.screen_before.empty())
        vterm_input_write(vt_, run.screen_before.data(), run.screen_before.size());
}

VtermPty::~VtermPty()
{
    vterm_free(vt_);
}

// libvterm calls this from within vterm_input_write, perhaps several times for one chunk, so the
// pieces are appended and feed finds them complete when that call returns.
void VtermPty::on_answer(const char* bytes, size_t length, void* self)
{
    static_cast<VtermPty*>(self)->answer_.append(bytes, length);
}

void VtermPty::feed(std::string_view bytes)
{
    if (bytes.empty())
        return;
    output_ += bytes;
    if (on_output_)
        on_output_(bytes);
    vterm_input_write(vt_, bytes.data(), bytes.size());
    // The answers to questions sent together are one answer.
    if (answer_.empty())
        return;
    const int earlier = questions_++;
    // The exchange empties answer_, so that the next chunk's answers are not joined to these. A
    // delay counts from this moment, and an empty list leaves the question unanswered.
    for (Reply& reply : answerer_(std::exchange(answer_, {}), earlier))
        scheduled_.push_back({Clock::now() + reply.after, std::move(reply.bytes)});
}

bool VtermPty::type(std::string_view keys)
{
    return pty_.write(keys);
}

void VtermPty::send_due_replies()
{
    const auto now = Clock::now();
    // In the order they were scheduled: pieces of one reply keep their order.
    while (!scheduled_.empty()) {
        const auto due = std::min_element(scheduled_.begin(), scheduled_.end(),
                                          [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
        if (due->due > now)
            return;
        const std::string bytes = std::move(due->bytes);
        // Taken off the list before the write, so a reply that does not fit is counted, not
        // retried, and wait_for_replies can still finish.
        scheduled_.erase(due);
        if (!pty_.write(bytes))
            ++unsent_replies_;
    }
}

bool VtermPty::wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        send_due_replies();
        // Set once, at the moment the loop notices the end, which run_time then measures to.
        if (!ended_ && pty_.ending())
            ended_ = Clock::now();
        // Tested before the deadline, so even a limit of zero gets one try.
        if (done())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        // Waking after 20 ms at the latest lets conditions that bring no output, such as the
        // program's end, be noticed; a reply due in 5 ms shortens the wait to that.
        auto wake = std::min(deadline, now + 20ms);
        for (const Scheduled& s : scheduled_)
            wake = std::min(wake, s.due);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now);
        feed(pty_.read(static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0))));
    }
}

bool VtermPty::wait_for_pause(std::chrono::milliseconds limit)
{
    return wait_until([&] { return !ended() && pauses_.at_new_pause(); }, limit);
}

bool VtermPty::wait_for_replies(std::chrono::milliseconds limit)
{
    return wait_until([&] { return scheduled_.empty(); }, limit);
}

std::optional<Ending> VtermPty::wait_for_exit(std::chrono::milliseconds limit)
{
    // The end alone is not enough: output written just before it may still be waiting to be read.
    if (!wait_until([&] { return ended() && pty_.output_ended(); }, limit))
        return std::nullopt;
    return pty_.ending();
}

std::chrono::milliseconds VtermPty::run_time() const
{
    // Zero until the end has been seen.
    return std::chrono::duration_cast<std::chrono::milliseconds>(ended_.value_or(started_) - started_);
}

Screen VtermPty::screen() const
{
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    Screen shown({columns, rows});
    VTermScreen* vts = vterm_obtain_screen(vt_);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(vts, VTermPos{row, column}, &cell);
            // libvterm counts rows and columns from 0, Screen from 1.
            Cell& into = shown.at({column + 1, row + 1});
            into.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
            into.foreground = colour_of(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
            into.background = colour_of(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
        }
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    shown.cursor = {cursor.col + 1, cursor.row + 1};
    return shown;
}

} // namespace newline_test::e2e
