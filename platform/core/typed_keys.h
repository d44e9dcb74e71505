// Keys typed while the terminal's line editing was off (while it was asked
// about its cursor), kept for standard input: edited as the user's line
// discipline would have edited them, and with the echo it would have shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dos::console {

// What of the user's line discipline applies to keys typed: the editing
// characters (0 where disabled), and how it echoes.
struct LineDiscipline {
    bool edits = true; // ICANON: lines are edited, not passed as typed
    unsigned char erase = 0x7F;
    unsigned char kill = 0x15;
    unsigned char word_erase = 0x17; // honoured only with IEXTEN, as Linux does
    bool echoes = true;              // ECHO
    bool echoes_erase = true;        // ECHOE: an erased character is rubbed out
    bool echoes_controls = true;     // ECHOCTL: control characters shown as ^X
    bool utf8 = true;                // IUTF8: an erase takes a whole character
    unsigned char end_of_file = 0x04; // VEOF: ends the line without itself
    unsigned char end_of_line = 0;    // VEOL, or CR where Enter's CR stays CR: ends the line with itself
};

class TypedKeys {
public:
    // The most bytes kept: the size of Linux's own input buffer, which is as
    // much as the terminal keeps of keys that no one reads. Keys beyond it
    // are dropped, as the terminal drops keys typed into a full line.
    static constexpr std::size_t capacity = 4096;

    // Keys that the terminal had already edited and echoed.
    void add_edited(std::string_view keys);
    // Keys as they were typed, with line editing and echo off: edited here,
    // and their echo kept for take_echo().
    void add_typed(std::string_view keys, const LineDiscipline& discipline);

    // Takes up to `most` bytes, up to and with the end of the first line;
    // `ended` tells whether they reach that end (an end of file ends a line
    // without a byte of its own: an empty line then is the input's end).
    std::string take_line(std::size_t most, bool* ended = nullptr);
    // Whether a whole line is kept.
    bool holds_line() const { return !ends_.empty(); }
    // Takes all that is kept.
    std::string take_all();
    bool empty() const { return completed_.empty() && line_.empty() && ends_.empty(); }
    std::size_t size() const { return completed_.size() + line_.size(); }

    // What the terminal's echo would have shown of the keys added typed
    // since the last call: their characters, and the rubbing out of what
    // they erased of a line already shown.
    std::string take_echo();

private:
    void erase_last(const LineDiscipline& discipline);
    // Adds the echo of what of the unfinished line is not shown yet.
    void show_line(const LineDiscipline& discipline);
    // The unfinished line is finished; null for keys the terminal echoed.
    void end_line(const LineDiscipline* discipline);

    // Finished lines, each with its LF or other end, where each ends in
    // `completed_`, and the unfinished one.
    std::string completed_;
    std::vector<std::size_t> ends_;
    std::string line_;
    // How much of the unfinished line is on the screen already.
    std::size_t shown_ = 0;
    std::string echo_;
};

} // namespace dos::console
