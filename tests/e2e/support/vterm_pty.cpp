/*
 * Runs a program on a pseudo-terminal and plays the terminal with a libvterm emulator, all in the
 * caller's thread. The wait functions pass a condition to one loop, which sends due replies, notes
 * the program's end, tests the condition and then reads output. Bytes read go to the log, the
 * observer and the emulator, whose answers become scheduled replies for a later turn. Nothing
 * moves between waits, so the screen and the ended state are as fresh as the last one.
 */
#include "vterm_pty.h"

#include "emulator.h"

#include <algorithm>
#include <utility>

namespace newline_test::e2e {

namespace {

// The default flag is tested first because a default colour also carries an index or RGB value.
// Direct colours start at 256, clear of the palette: red 1, green 2, blue 3 gives 256 + 66051 =
// 66307.
int colour_of(const VTermColor& colour, bool is_default)
{
    if (is_default)
        return default_colour;
    if (VTERM_COLOR_IS_INDEXED(&colour))
        return colour.indexed.idx;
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
    : answerer_(run.answerer), on_output_(run.on_output),
      emulator_(std::make_unique<vterm::Emulator>(run.size.columns, run.size.rows)), pty_(launch_of(run))
{
    // The program's output waits in the terminal until the emulator reads
    // it, after what stood on the screen before.
    vterm_output_set_callback(emulator_->vt(), &VtermPty::on_answer, this);
    emulator_->receive(run.screen_before);
}

// Defined here, where Emulator is a complete type, as the unique_ptr needs to delete it.
VtermPty::~VtermPty() = default;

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
    emulator_->receive(bytes);
    // The answers to questions sent together are one answer.
    if (answer_.empty())
        return;
    const int earlier = questions_++;
    // Emptying answer_ before the call lets the next output start a fresh answer. The first
    // question passes 0 as earlier.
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
        // min_element picks the first of equal times, so ties go out as scheduled.
        const auto due = std::min_element(scheduled_.begin(), scheduled_.end(),
                                          [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
        if (due->due > now)
            return;
        const std::string bytes = std::move(due->bytes);
        scheduled_.erase(due);
        // A reply that fails is counted and dropped, not tried again.
        if (!pty_.write(bytes))
            ++unsent_replies_;
    }
}

bool VtermPty::wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        send_due_replies();
        if (!ended_ && pty_.ending())
            ended_ = Clock::now();
        if (done())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        // Waking at least every 20 ms lets the end of the program and the condition be noticed
        // without output.
        auto wake = std::min(deadline, now + 20ms);
        for (const Scheduled& s : scheduled_)
            wake = std::min(wake, s.due);
        // A reply can fall due after the sending step above, which would make the wait negative,
        // hence the floor of 0.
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
    // Both are needed: a program can end with output still unread.
    if (!wait_until([&] { return ended() && pty_.output_ended(); }, limit))
        return std::nullopt;
    return pty_.ending();
}

std::chrono::milliseconds VtermPty::run_time() const
{
    // Zero until a wait has noticed the end.
    return std::chrono::duration_cast<std::chrono::milliseconds>(ended_.value_or(started_) - started_);
}

Screen VtermPty::screen() const
{
    Screen shown({emulator_->columns(), emulator_->rows()});
    for (int row = 1; row <= emulator_->rows(); ++row) {
        for (int column = 1; column <= emulator_->columns(); ++column) {
            const VTermScreenCell cell = emulator_->cell({column, row});
            Cell& into = shown.at({column, row});
            into.glyph = vterm::glyph(cell);
            into.foreground = colour_of(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
            into.background = colour_of(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
        }
    }
    const vterm::Place cursor = emulator_->cursor();
    shown.cursor = {cursor.column, cursor.row};
    return shown;
}

} // namespace newline_test::e2e
