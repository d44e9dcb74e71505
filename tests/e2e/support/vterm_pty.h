// A program on a pseudo-terminal whose other end is a libvterm emulator:
// the program's output is fed to the emulator, the emulator's answers to the
// program's questions go back through a chosen answerer, and the screen is
// read back cell by cell, with colours and the cursor.
#pragma once

#include "proc.h"
#include "process.h"
#include "pty.h"
#include "screen.h"
#include "wait.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace newline_test::vterm {
class Emulator;
}

namespace newline_test::e2e {

// Bytes for the program's side of the terminal, `after` the moment the
// emulator gave its answer.
struct Reply {
    std::chrono::milliseconds after{0};
    std::string bytes;
};

// Given the emulator's own answer to a question (such as "\x1b[5;1R" to
// "\x1b[6n"; the answers to questions sent together, such as
// "\x1b[?5;1R\x1b[5;1R" to "\x1b[?6n\x1b[6n", are one) and how many
// questions came before it, what the program gets.
using Answerer = std::function<std::vector<Reply>(const std::string& answer, int earlier_questions)>;

std::vector<Reply> answer_at_once(const std::string& answer, int);
std::vector<Reply> never(const std::string&, int);

struct Run {
    std::vector<std::string> command;
    Size size{};
    std::vector<std::string> environment = terminal_environment("xterm");
    // False leaves the terminal on the program's descriptors only.
    bool controlling = true;
    // Fed to the emulator before the program starts: a cursor placement, or
    // text already on the screen.
    std::string screen_before{};
    // Standard input from, and standard output to, these files; empty
    // leaves them on the terminal.
    std::string input_file{};
    std::string output_file{};
    Answerer answerer = answer_at_once;
    // Sees every byte the program sends the terminal, as it comes.
    std::function<void(std::string_view)> on_output{};
};

class VtermPty {
public:
    explicit VtermPty(const Run& run);
    ~VtermPty();
    VtermPty(const VtermPty&) = delete;
    VtermPty& operator=(const VtermPty&) = delete;

    pid_t pid() const { return pty_.pid(); }

    // Writes to the terminal as keys typed at it (Enter is "\r"); false when
    // not all of them went in.
    bool type(std::string_view keys);
    // Types what the terminal takes now, without waiting; how much it took.
    std::size_t type_some(std::string_view keys) { return pty_.write_some(keys); }
    // Closes the terminal's side, as a terminal that goes away does.
    void hang_up() { pty_.hang_up(); }

    // Runs the terminal until `done` holds; false at the bound.
    bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = patience);
    // Runs the terminal for `time`, whatever comes meanwhile.
    void run_for(std::chrono::milliseconds time)
    {
        // Nothing is awaited: the bound is the point.
        static_cast<void>(wait_until([] { return false; }, time));
    }
    // Runs the terminal until the program waits for standard input in a
    // read that it had not begun at the previous call.
    bool wait_for_pause(std::chrono::milliseconds limit = patience);
    // Runs the terminal until every scheduled reply has gone out.
    bool wait_for_replies(std::chrono::milliseconds limit = patience);
    // Runs the terminal until the program has ended and all its output is
    // on the screen; empty when it still runs at the bound.
    std::optional<Ending> wait_for_exit(std::chrono::milliseconds limit = patience);
    // Whether the program has been seen to end.
    bool ended() const { return ended_.has_value(); }

    Screen screen() const;
    // Everything the terminal received.
    const std::string& output() const { return output_; }
    // The line settings before the program started, and now.
    const termios& settings_at_start() const { return pty_.settings_at_start(); }
    termios settings() const { return pty_.settings(); }
    // Sets the line settings as another program on the terminal would.
    void set_settings(const termios& settings) { pty_.set_settings(settings); }
    // Questions the program asked the emulator, answered or not; those sent
    // together count as one.
    int questions() const { return questions_; }
    // Replies that could not all be written to the program's side.
    int unsent_replies() const { return unsent_replies_; }
    // From the start of the program to its end, once it has ended.
    std::chrono::milliseconds run_time() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Scheduled {
        Clock::time_point due;
        std::string bytes;
    };

    static void on_answer(const char* bytes, size_t length, void* self);
    void feed(std::string_view bytes);
    void send_due_replies();

    Answerer answerer_;
    std::function<void(std::string_view)> on_output_;
    std::vector<Scheduled> scheduled_;
    int questions_ = 0;
    // What the emulator answered to the output now being fed to it.
    std::string answer_;
    int unsent_replies_ = 0;
    std::string output_;
    std::unique_ptr<vterm::Emulator> emulator_;
    Clock::time_point started_ = Clock::now();
    std::optional<Clock::time_point> ended_;
    Pty pty_;
    Pauses pauses_{ProcessView(pty_.pid())};
};

} // namespace newline_test::e2e
