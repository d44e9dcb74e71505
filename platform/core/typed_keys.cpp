/*
 * Rebuilds the lines and the echo that a terminal would have made of keys. Keys gather in an
 * unfinished line; an LF or an end character moves it to the finished text and records its end,
 * and take_line() hands lines out from the front. Echo waits until a line ends or a call's keys
 * run out, so a key typed and erased in between never shows. The finished text reaches exactly to
 * the last recorded end.
 */
#include "typed_keys.h"

#include "text_input.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace dos::console {

namespace {

constexpr std::string_view rub_out = "\b \b";

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Word erase takes letters, digits and _ back to the first other character
// after them, and whatever else stands after the word (Linux's n_tty).
bool is_word_character(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

void TypedKeys::add_edited(std::string_view keys)
{
    for (const char c : keys) {
        // Beyond the capacity, dropped as the terminal drops them.
        if (size() == capacity)
            continue;
        line_ += c;
        // The terminal has echoed these already, so show_line() must find nothing left to add.
        shown_ = line_.size();
        if (c == '\n')
            end_line(nullptr);
    }
}

void TypedKeys::add_typed(std::string_view keys, const LineDiscipline& discipline)
{
    for (const char c : keys) {
        const auto byte = static_cast<unsigned char>(c);
        if (discipline.edits && byte != 0 && byte == discipline.erase) {
            erase_last(discipline);
        } else if (discipline.edits && byte != 0 && byte == discipline.kill) {
            while (!line_.empty())
                erase_last(discipline);
        } else if (discipline.edits && byte != 0 && byte == discipline.word_erase) {
            // Trailing non-word characters go first, then the word: "foo bar--" loses "--" and
            // "bar", and the space before them stops the loop, leaving "foo ".
            bool seen_word = false;
            while (!line_.empty()) {
                const bool word = is_word_character(line_.back());
                if (!word && seen_word)
                    break;
                seen_word = seen_word || word;
                erase_last(discipline);
            }
        } else if (discipline.edits && byte != 0 && byte == discipline.end_of_file) {
            end_line(&discipline);
        } else if (size() < capacity) {
            // The editing keys are tested before the capacity, so they still work when it is
            // reached.
            line_ += c;
            if (c == '\n' || (discipline.edits && byte != 0 && byte == discipline.end_of_line))
                end_line(&discipline);
        }
    }
    show_line(discipline);
}

void TypedKeys::show_line(const LineDiscipline& discipline)
{
    if (discipline.echoes && shown_ < line_.size())
        echo_ += text_input::echo_of(std::string_view(line_).substr(shown_), discipline.echoes_controls);
    shown_ = line_.size();
}

void TypedKeys::erase_last(const LineDiscipline& discipline)
{
    // Never past the start of the line.
    if (line_.empty())
        return;
    // Counts back to the character's lead byte: for C3 A9, A9 is a continuation and raises the
    // length to 2, where C3 stops it.
    std::size_t length = 1;
    if (discipline.utf8) {
        while (length < line_.size() && is_continuation(line_[line_.size() - length]))
            ++length;
    }
    const std::size_t from = line_.size() - length;
    // The terminal shows a control character as two cells, ^X.
    const bool wide = discipline.echoes_controls && static_cast<unsigned char>(line_[from]) < 0x20 && line_[from] != '\t';
    if (from < shown_ && discipline.echoes) {
        // Already on the screen: rubbed out as the terminal's echo would.
        for (int cells = wide ? 2 : 1; cells > 0; --cells) {
            if (discipline.echoes_erase)
                echo_ += rub_out;
        }
        if (!discipline.echoes_erase)
            echo_ += text_input::echo_of(std::string(1, static_cast<char>(discipline.erase)), discipline.echoes_controls);
    }
    shown_ = std::min(shown_, from);
    line_.erase(from);
}

void TypedKeys::end_line(const LineDiscipline* discipline)
{
    // The echo must be made before the line is cleared, or its unshown part would be lost.
    if (discipline)
        show_line(*discipline);
    completed_ += line_;
    // Recorded even when the line is empty: an end of file there adds no byte, and this entry is
    // its only trace.
    ends_.push_back(completed_.size());
    line_.clear();
    shown_ = 0;
}

std::string TypedKeys::take_line(std::size_t most, bool* ended)
{
    const std::size_t line_end = ends_.empty() ? completed_.size() + line_.size() : ends_.front();
    const std::size_t length = std::min(most, line_end);
    // A line cut short by `most` keeps its recorded end, so a later call can still report it.
    const bool reaches_end = !ends_.empty() && length == line_end;
    if (ended)
        *ended = reaches_end;
    std::string all = completed_ + line_;
    std::string taken = all.substr(0, length);
    all.erase(0, length);
    if (reaches_end)
        ends_.erase(ends_.begin());
    // Ends are offsets into text that has lost its front: with "ab\ncd\n" and ends 3 and 6, taking
    // 2 bytes leaves ends 1 and 4.
    for (std::size_t& end : ends_)
        end -= length;
    // What is left of a finished line stays finished.
    const std::size_t finished = ends_.empty() ? 0 : ends_.back();
    // Above zero only when no line was finished; the shown count then shrinks by the bytes taken
    // from the line's front.
    const std::size_t line_taken = length > completed_.size() ? length - completed_.size() : 0;
    completed_ = all.substr(0, finished);
    line_ = all.substr(finished);
    shown_ = shown_ > line_taken ? shown_ - line_taken : 0;
    return taken;
}

std::string TypedKeys::take_all()
{
    std::string all = completed_ + line_;
    completed_.clear();
    ends_.clear();
    line_.clear();
    shown_ = 0;
    return all;
}

std::string TypedKeys::take_echo()
{
    return std::exchange(echo_, {});
}

} // namespace dos::console
