// The real binary on a pseudo-terminal whose other end is a libvterm
// emulator: the program's output is fed to the emulator, the emulator's
// answers to the program's questions go back through a chosen answerer, and
// the screen is read back cell by cell, with colours and the cursor.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;

namespace newline_test::vterm {

using namespace std::chrono_literals;

inline constexpr int default_colour = -1;

// Colours are palette numbers 0 to 255 (SGR 90-97 give 8 to 15), 256 plus
// 0xRRGGBB for direct colour, or default.
struct Cell {
    char32_t glyph = U' ';
    int foreground = default_colour;
    int background = default_colour;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Counted from 1 at the top-left corner.
struct Position {
    int column = 1;
    int row = 1;
    friend bool operator==(Position, Position) = default;
};

struct Screen {
    int columns = 80;
    int rows = 25;
    std::vector<Cell> cells; // row after row
    Position cursor;

    Screen(int columns, int rows);
    const Cell& at(int row, int column) const;
    Cell& at(int row, int column);
    std::string row_text(int row) const;
};

// Bytes for the program's side of the terminal, `after` the moment the
// emulator gave its answer.
struct Reply {
    std::chrono::milliseconds after{0};
    std::string bytes;
};

// Given the emulator's own answer to a question (such as "\x1b[5;1R" to
// "\x1b[6n") and how many questions came before it, what the program gets.
using Answerer = std::function<std::vector<Reply>(const std::string& answer, int earlier_questions)>;

std::vector<Reply> answer_at_once(const std::string& answer, int);

struct Run {
    int columns = 80;
    int rows = 25;
    std::vector<std::string> arguments{};
    // Fed to the emulator before the program starts: a cursor placement, or
    // text already on the screen.
    std::string screen_before{};
    // Standard input from this file; empty leaves it on the terminal.
    std::string input_file{};
    // Shell commands run on the terminal once the program has ended, where
    // a shell would go on reading it; the run's exit status stays the
    // program's.
    std::string then{};
    Answerer answerer = answer_at_once;
};

struct Ending {
    std::optional<int> exit_status; // empty when a signal ended the program
    int signal = 0;
};

class VtermPty {
public:
    static constexpr std::chrono::milliseconds default_wait = 5s;

    explicit VtermPty(const Run& run);
    ~VtermPty();
    VtermPty(const VtermPty&) = delete;
    VtermPty& operator=(const VtermPty&) = delete;

    // Writes to the terminal as keys typed at it (Enter is "\r").
    void type(std::string_view keys);

    // Runs the terminal until `ready` holds of its screen; false at the bound.
    bool wait_for(const std::function<bool(const Screen&)>& ready,
                  std::chrono::milliseconds limit = default_wait);
    // Runs the terminal until the program waits for standard input in a
    // read that it had not begun at the previous call.
    bool wait_for_pause(std::chrono::milliseconds limit = default_wait);
    // Runs the terminal until every scheduled reply has gone out.
    bool wait_for_replies(std::chrono::milliseconds limit = default_wait);
    // Runs the terminal until the program has ended and all its output is
    // on the screen; empty when it still runs at the bound.
    std::optional<Ending> wait_for_exit(std::chrono::milliseconds limit = default_wait);

    Screen screen() const;
    // Questions the program asked the emulator, answered or not.
    int questions() const { return questions_; }
    // From the start of the program to its end, once it has ended.
    std::chrono::milliseconds run_time() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Scheduled {
        Clock::time_point due;
        std::string bytes;
    };

    static void on_answer(const char* bytes, size_t length, void* self);
    // Moves bytes both ways for up to `limit`, returning early once `done` holds.
    bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit);
    void feed(std::string_view bytes);
    void send_due_replies();
    void read_output(int timeout_ms);
    void reap();
    // The number of reads the program has finished, and whether it waits in
    // one of its standard input now.
    long long reads_done() const;
    bool reading_standard_input() const;
    void write_master(std::string_view bytes);

    VTerm* vt_ = nullptr;
    int master_ = -1;
    int pid_ = -1;
    bool output_ended_ = false;
    std::optional<Ending> ending_;
    Answerer answerer_;
    std::vector<Scheduled> scheduled_;
    int questions_ = 0;
    long long reads_before_pause_ = -1;
    Clock::time_point started_;
    Clock::time_point ended_;
};

} // namespace newline_test::vterm
