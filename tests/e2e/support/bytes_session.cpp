#include "bytes_session.h"

#include "files.h"
#include "proc.h"
#include "process.h"
#include "vterm_pty.h"

#include <algorithm>
#include <termios.h>

namespace newline_test::bytes {

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

// What the terminal's line settings echo for a typed line: Enter read as
// LF, and the echo through the output settings `output_flags`, LF as CR LF
// with onlcr, letters made capital with olcuc.
std::string echo_of(const std::string& typed, tcflag_t output_flags)
{
    const bool processed = (output_flags & OPOST) != 0;
    const bool cr_lf = processed && (output_flags & ONLCR) != 0;
    const bool capitals = processed && (output_flags & OLCUC) != 0;
    std::string echo;
    for (const char c : typed) {
        if (c == '\r')
            echo += cr_lf ? "\r\n" : "\n";
        else
            echo += capitals && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return echo;
}

// Cuts what reaches the terminal into the echo of what was typed and the
// program's own bytes, and keeps both.
class Recorder {
public:
    Recorder(const Session& session, std::string& problem)
        : terminal_(session.columns, session.rows, session.start_column, session.start_row), problem_(problem)
    {
    }

    void deliver(std::string_view bytes)
    {
        const std::size_t echoed = std::min(bytes.size(), echo_left_.size());
        if (echoed > 0) {
            if (bytes.substr(0, echoed) != std::string_view(echo_left_).substr(0, echoed))
                problem_ = "the echo differs from what was typed";
            terminal_.feed(bytes.substr(0, echoed), Origin::echo);
            const std::string_view echo = bytes.substr(0, echoed);
            echo_bytes_ += static_cast<long long>(echo.size() - std::count(echo.begin(), echo.end(), '\n'));
            echo_left_.erase(0, echoed);
            bytes.remove_prefix(echoed);
        }
        program_bytes_ += static_cast<long long>(bytes.size());
        for (const char c : bytes) {
            if (c == '\n' && before_[0] == '\r' && before_[1] == '\r')
                --program_bytes_;
            before_[1] = before_[0];
            before_[0] = c;
        }
        terminal_.feed(bytes, Origin::program);
    }

    // Whether the program waits for the next line with everything it wrote
    // before on the terminal, so that the echo is told apart from it.
    bool ready_for_typing(const ProcessView& program, Pauses& pauses)
    {
        if (!echo_left_.empty() || !program.reading_standard_input())
            return false;
        // The program writes the echo itself where it reads keys one by one
        // (an answer owed at the pause).
        const long long written = program.characters_written();
        if (written < 0 || program_bytes_ + echo_bytes_ < written)
            return false;
        if (program_bytes_ > written)
            problem_ = "the program's bytes do not add up";
        return pauses.at_new_pause();
    }

    void typed(const std::string& line, tcflag_t output_flags) { echo_left_ = echo_of(line, output_flags); }

    std::vector<Sequence> sequences()
    {
        terminal_.end();
        return terminal_.sequences();
    }

private:
    RecordingTerminal terminal_;
    std::string& problem_;
    // What the program wrote, counted as it wrote it. The console's bytes
    // arrive as written; standard output's CR LF arrives as CR CR LF, the
    // line discipline's CR before its LF not the program's.
    long long program_bytes_ = 0;
    // The last two of the program's bytes, the latest first.
    char before_[2] = {};
    // The echo seen, counted as the program would have written it.
    long long echo_bytes_ = 0;
    std::string echo_left_;
};

std::vector<std::string> command_of(const Session& session)
{
    std::vector<std::string> words;
    if (!session.line_settings.empty())
        words = {"/bin/sh", "-c", "stty " + session.line_settings + " </dev/tty && exec \"$@\"", "sh"};
    words.push_back(session.binary);
    words.insert(words.end(), session.arguments.begin(), session.arguments.end());
    return words;
}

// With no terminal at all the console's bytes go to standard error, which
// the recording terminal reads once the run is over.
void record_without_terminal(const Session& session, const TempDir& dir, Recording& recording)
{
    const Finished finished = run({.argv = command_of(session),
                                   .environment = session.environment,
                                   .input = dir.file("input"),
                                   .output = dir.file("output"),
                                   .errors = dir.file("errors"),
                                   .own_session = true},
                                  session.limit);
    recording.in_time = finished.in_time;
    recording.exit_status = finished.exit_status;
    Recorder recorder(session, recording.problem);
    recorder.deliver(read_file(dir.file("errors")));
    recording.sequences = recorder.sequences();
}

void record_on_terminal(const Session& session, const TempDir& dir, Recording& recording)
{
    Recorder recorder(session, recording.problem);
    const std::string placement =
        "\x1b[" + std::to_string(session.start_row) + ';' + std::to_string(session.start_column) + 'H';
    VtermPty terminal({.command = command_of(session),
                       .size = {session.columns, session.rows},
                       .environment = session.environment,
                       .controlling = session.terminal == Terminal::controlling,
                       .screen_before = placement,
                       .input_file = session.input == Stream::file ? dir.file("input") : "",
                       .output_file = session.output == Stream::file ? dir.file("output") : "",
                       .answerer = session.answers_queries ? answer_at_once : never,
                       .on_output = [&](std::string_view bytes) { recorder.deliver(bytes); }});
    const auto deadline = Clock::now() + session.limit;
    const auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()); };

    const ProcessView program(terminal.pid());
    Pauses pauses(program);
    for (const std::string& line : session.typed_lines) {
        if (session.input != Stream::terminal)
            break;
        if (!terminal.wait_until([&] { return terminal.ended() || recorder.ready_for_typing(program, pauses); },
                                 left()) ||
            terminal.ended())
            break;
        // Read before the keys go: once it has the line, the program may
        // change them for its next write.
        const tcflag_t output_flags = terminal.settings().c_oflag;
        if (!terminal.type(line))
            recording.problem = "typing failed";
        recorder.typed(line, output_flags);
    }
    const auto ending = terminal.wait_for_exit(left());
    recording.in_time = ending.has_value();
    if (ending)
        recording.exit_status = ending->status;
    if (terminal.unsent_replies() > 0)
        recording.problem = "the answer to a query could not be sent";
    recording.sequences = recorder.sequences();
}

} // namespace

Recording record(const Session& session)
{
    TempDir dir;
    write_file(dir.file("input"), session.input_text);
    Recording recording;
    if (session.terminal == Terminal::none)
        record_without_terminal(session, dir, recording);
    else
        record_on_terminal(session, dir, recording);
    recording.standard_output = read_file(dir.file("output"));
    return recording;
}

int queries(const Recording& r)
{
    int asked = 0;
    bool after_query = false;
    for (const Sequence& s : r.sequences) {
        const bool query = s.origin == Origin::program && s.kind == Kind::query;
        asked += query && !after_query;
        after_query = query;
    }
    return asked;
}

} // namespace newline_test::bytes
