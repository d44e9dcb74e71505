// Measures newline-test: the cursor queries a run makes, the time a run takes
// with a terminal that never answers, the bytes its console route sends
// against the texts' own bytes, and the time and memory of a whole run
// against /bin/true and against a static C program that only calls printf.
// Each figure is printed beside its floor. Run through bench/run.sh.
//
// Usage: newline-bench [--runs N] --probe STARTUP_PROBE --floor PRINTF_ONLY [--floor OTHER]... BINARY [BINARY...]
//   the first floor is the one that peak memory is weighed against; the
//   others are shown beside it.
#include "bytes_session.h"
#include "program_texts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace newline_test::bytes;
using newline_test::e2e::console_texts;

namespace {

constexpr int console_text_count = static_cast<int>(std::size(console_texts));

std::string printable(std::string_view text)
{
    std::string p;
    for (const char c : text)
        if (c != '\n' && c != '\r')
            p += c;
    return p;
}

// The fewest bytes that show the console route's texts on a screen, with
// one byte for each move they make (a row down, an LF; a return to the left
// edge, a CR; a wrap is both), the shortest colour set once for each run of console
// writes that nothing else comes between and reset before what comes next,
// and, without bce, a space for each cell of a row the console scrolled in
// that the same write leaves blank. The texts start at the left edge of
// `start_row`; pause 1's Enter starts a new row.
int floor_bytes(int columns, int rows, int start_row, bool back_colour_erase)
{
    // Light cyan on black and the reset, for writes 1 to 4 and writes 5 and 6.
    constexpr std::string_view light_cyan = "\x1b[96;40m";
    constexpr std::string_view reset = "\x1b[m";
    constexpr int colours = 2 * static_cast<int>(light_cyan.size() + reset.size());
    int bytes = colours;
    int column = 1;
    int row = start_row;
    for (int write = 0; write < console_text_count; ++write) {
        if (write == 4) {
            column = 1;
            row = std::min(row + 1, rows);
        }
        // Cells of the row last scrolled in by this write, unwritten so far.
        std::vector<bool> blank;
        const auto down = [&] {
            ++bytes;
            if (row < rows) {
                ++row;
                return;
            }
            if (!back_colour_erase)
                bytes += static_cast<int>(std::count(blank.begin(), blank.end(), true));
            blank.assign(static_cast<std::size_t>(columns), true);
        };
        for (const char c : console_texts[write]) {
            if (c == '\n') {
                down();
            } else if (c == '\r') {
                bytes += column != 1;
                column = 1;
            } else {
                ++bytes;
                if (!blank.empty())
                    blank[static_cast<std::size_t>(column - 1)] = false;
                if (++column > columns) {
                    ++bytes;
                    column = 1;
                    down();
                }
            }
        }
        if (!back_colour_erase)
            bytes += static_cast<int>(std::count(blank.begin(), blank.end(), true));
    }
    return bytes;
}

// Sent bytes beside their floor, and how far above it they are.
std::string against_floor(int sent, int floor)
{
    char text[64];
    std::snprintf(text, sizeof text, "floor %d B, sent/floor %.2f", floor, static_cast<double>(sent) / floor);
    return text;
}

struct Path {
    const char* name;
    std::vector<std::string> arguments;
};

const Path paths[] = {{"character-at-a-time (no argument)", {}}, {"composed (an argument)", {"x"}}};

Session base(const std::string& binary, const Path& path)
{
    Session s;
    s.binary = binary;
    s.arguments = path.arguments;
    return s;
}

void report_queries(const std::string& binary)
{
    struct Setting {
        const char* name;
        void (*apply)(Session&);
    };
    const Setting settings[] = {
        {"interactive: Enter typed at both pauses", [](Session&) {}},
        {"interactive, a line typed ahead at pause 1", [](Session& s) { s.typed_lines = {"ab\r"}; }},
        {"stdin from a file", [](Session& s) { s.input = Stream::file; s.input_text = "ab\n"; }},
        {"stdout to a file", [](Session& s) { s.output = Stream::file; }},
        {"stdin and stdout files, terminal on stderr only", [](Session& s) {
             s.terminal = Terminal::open_only;
             s.input = Stream::file;
             s.output = Stream::file;
         }},
        {"no terminal at all", [](Session& s) {
             s.terminal = Terminal::none;
             s.input = Stream::file;
             s.output = Stream::file;
         }},
        {"TERM=dumb", [](Session& s) { s.environment = {"TERM=dumb"}; }},
        {"a terminal that never answers", [](Session& s) { s.answers_queries = false; }},
    };
    std::printf("\nRound trips: cursor queries per run (ESC[?6n with ESC[6n at first counted as one)\n");
    std::printf("  %-50s %20s %12s\n", "", "char-at-a-time", "composed");
    for (const Setting& setting : settings) {
        std::printf("  %-50s", setting.name);
        for (const Path& path : paths) {
            Session s = base(binary, path);
            setting.apply(s);
            const Recording r = record(s);
            if (!r.in_time || !r.problem.empty())
                std::printf(" %*s", path.arguments.empty() ? 20 : 12, r.in_time ? r.problem.c_str() : "timed out");
            else
                std::printf(" %*d", path.arguments.empty() ? 20 : 12, queries(r));
        }
        std::printf("\n");
    }
}

// With standard input a file nothing reads the terminal during the run, so a
// terminal that never answers costs the wait for the answer and, at exit,
// the wait for the answer still owed: the whole run, timed.
void report_unanswered_run_time(const std::string& binary)
{
    constexpr int runs = 5;
    std::printf("\nA terminal that never answers, stdin and stdout files: whole run, %d runs\n", runs);
    for (const Path& path : paths) {
        Session s = base(binary, path);
        s.answers_queries = false;
        s.input = Stream::file;
        s.output = Stream::file;
        std::vector<double> milliseconds;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const Recording r = record(s);
            const std::chrono::duration<double, std::milli> taken = std::chrono::steady_clock::now() - start;
            if (r.in_time)
                milliseconds.push_back(taken.count());
        }
        if (milliseconds.empty()) {
            std::printf("  %-34s timed out\n", path.name);
            continue;
        }
        std::sort(milliseconds.begin(), milliseconds.end());
        std::printf("  %-34s median %.0f ms, min %.0f ms, max %.0f ms\n", path.name,
                    milliseconds[milliseconds.size() / 2], milliseconds.front(), milliseconds.back());
    }
}

struct Tally {
    int bytes = 0;
    int glyphs = 0;
    std::map<Kind, std::pair<int, int>> by_kind; // count, bytes
    int changing_nothing = 0;
    // Moves that leave the cursor where it stands.
    int moves_changing_nothing = 0;

    void add(const Sequence& s)
    {
        bytes += static_cast<int>(s.bytes.size());
        auto& [n, b] = by_kind[s.kind];
        ++n;
        b += static_cast<int>(s.bytes.size());
        changing_nothing += s.changed_nothing;
        moves_changing_nothing += s.changed_nothing && s.kind == Kind::motion;
    }
    std::string cell(Kind kind) const
    {
        const auto it = by_kind.find(kind);
        if (it == by_kind.end())
            return "-";
        return std::to_string(it->second.first) + " (" + std::to_string(it->second.second) + " B)";
    }
};

// The console route's bytes cut into its writes: a query opens a write, the
// reset to the terminal's colours closes one. A write that sets no colour
// (line feeds only) has no reset and stays with the write after it.
struct Segment {
    std::string label;
    int text_bytes = 0;
    Tally sent;
};

std::vector<Segment> segments_of(const std::vector<Sequence>& sequences)
{
    std::vector<std::pair<std::string, Tally>> raw(1);
    for (const Sequence& s : sequences) {
        if (s.origin != Origin::program || s.kind == Kind::query)
            continue;
        if (s.kind == Kind::glyph)
            raw.back().first += s.bytes;
        raw.back().second.add(s);
        if (s.kind == Kind::rendition && s.bytes == "\x1b[m")
            raw.emplace_back();
    }
    if (raw.back().second.bytes == 0)
        raw.pop_back();

    std::vector<Segment> segments;
    int next = 0;
    for (auto& [glyphs, tally] : raw) {
        Segment segment{{}, 0, tally};
        std::string matched;
        const int first = next;
        while (next < console_text_count) {
            const std::string part = printable(console_texts[next]);
            matched += part;
            segment.text_bytes += static_cast<int>(console_texts[next].size());
            ++next;
            if (matched == glyphs && (!part.empty() || glyphs.empty()))
                break;
        }
        segment.label = matched == glyphs ? std::to_string(first + 1) : "?";
        for (int i = first + 2; i <= next && matched == glyphs; ++i)
        {
            segment.label += '+';
            segment.label += std::to_string(i);
        }
        segments.push_back(segment);
    }
    return segments;
}

void report_bytes_for(const std::string& binary, const char* screen_name, int columns, int rows, int row, bool per_write,
                      const char* term = "xterm-256color", bool back_colour_erase = true)
{
    const int floor = floor_bytes(columns, rows, row, back_colour_erase);
    int texts = 0;
    for (const std::string_view t : console_texts)
        texts += static_cast<int>(t.size());
    std::printf("\nBytes the console route sends: %s, stdout to a file (texts: %d B)\n", screen_name, texts);
    std::printf("  %-34s %-7s %6s %6s %-12s %-13s %-12s %-11s %-9s %s\n", "path", "writes", "text", "sent", "glyphs",
                "moves", "colours", "erasures", "changing", "of them moves");
    std::printf("  %-34s %-7s %6s %6s %-12s %-13s %-12s %-11s %-9s %s\n", "", "", "", "", "", "", "", "", "nothing",
                "where the cursor stands");
    std::vector<int> sent;
    for (const Path& path : paths) {
        Session s = base(binary, path);
        s.environment = {std::string("TERM=") + term};
        s.output = Stream::file;
        s.columns = columns;
        s.rows = rows;
        s.start_row = row;
        const Recording r = record(s);
        if (!r.in_time || !r.problem.empty()) {
            std::printf("  %-34s %s\n", path.name, r.in_time ? r.problem.c_str() : "timed out");
            continue;
        }
        Tally run;
        for (const Sequence& q : r.sequences)
            if (q.origin == Origin::program && q.kind != Kind::query)
                run.add(q);
        const auto line = [&](const char* name, const std::string& label, int text, const Tally& t) {
            std::printf("  %-34s %-7s %6d %6d %-12s %-13s %-12s %-11s %-9d %d\n", name, label.c_str(), text, t.bytes,
                        t.cell(Kind::glyph).c_str(), t.cell(Kind::motion).c_str(), t.cell(Kind::rendition).c_str(),
                        t.cell(Kind::erasure).c_str(), t.changing_nothing, t.moves_changing_nothing);
        };
        if (per_write)
            for (const Segment& segment : segments_of(r.sequences))
                line(path.name, segment.label, segment.text_bytes, segment.sent);
        line(path.name, "run", texts, run);
        std::size_t query_bytes = 0;
        for (const Sequence& q : r.sequences)
            if (q.origin == Origin::program && q.kind == Kind::query)
                query_bytes += q.bytes.size();
        std::printf("  %-34s %-7s sent/text %.2f; %s; queries %d (%zu B sent, answers not counted)\n", "", "",
                    static_cast<double>(run.bytes) / texts, against_floor(run.bytes, floor).c_str(), queries(r),
                    query_bytes);
        sent.push_back(run.bytes);
    }
    if (sent.size() == 2)
        std::printf("  character-at-a-time bytes / composed bytes: %.2f\n", static_cast<double>(sent[0]) / sent[1]);
}

// Where a program is found on this process's PATH; the name where nowhere.
std::string on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const std::size_t end = dirs.find(':');
        const std::string candidate = std::string(dirs.substr(0, end)) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        dirs = end == std::string_view::npos ? std::string_view() : dirs.substr(end + 1);
    }
    return name;
}

// The writes and all the system calls of an interactive run at a terminal
// (Enter typed at both pauses), as strace -c counts them: strace runs as a
// detached grandchild (-D), so that the program itself is the process that
// the session watches at its pauses.
void report_system_calls(const std::string& binary)
{
    std::printf("\nSystem calls: an interactive run at 80x25, Enter typed at both pauses (strace -c)\n");
    std::printf("  %-34s %8s %13s\n", "path", "writes", "system calls");
    std::vector<long> totals;
    for (const Path& path : paths) {
        char dir_template[] = "/tmp/newline-bench-strace.XXXXXX";
        const char* dir = mkdtemp(dir_template);
        if (!dir)
            return;
        const std::string counts = std::string(dir) + "/counts";
        Session s;
        // The session's environment has no PATH.
        s.binary = on_path("strace");
        s.arguments = {"-D", "-c", "-o", counts, "--", binary};
        s.arguments.insert(s.arguments.end(), path.arguments.begin(), path.arguments.end());
        const Recording r = record(s);
        // The tracer writes its counts once the program has ended.
        std::string table;
        for (int i = 0; i < 200 && table.find("total") == std::string::npos; ++i) {
            std::ifstream in(counts);
            table.assign(std::istreambuf_iterator<char>(in), {});
            if (table.find("total") == std::string::npos)
                usleep(10000);
        }
        std::filesystem::remove_all(dir);
        // Each row: % time, seconds, usecs/call, calls, [errors,] name.
        const auto calls_of = [&](std::string_view name) -> long {
            std::size_t at = 0;
            while ((at = table.find(name, at)) != std::string::npos) {
                const std::size_t line_start = table.rfind('\n', at) + 1;
                const std::size_t line_end = table.find('\n', at);
                const std::string line = table.substr(line_start, line_end - line_start);
                if (line.size() > name.size() && line.substr(line.size() - name.size()) == name) {
                    std::vector<std::string> fields;
                    std::size_t i = 0;
                    while (i < line.size()) {
                        while (i < line.size() && line[i] == ' ')
                            ++i;
                        const std::size_t end = line.find(' ', i);
                        fields.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
                        i = end == std::string::npos ? line.size() : end;
                    }
                    return fields.size() >= 5 ? std::atol(fields[3].c_str()) : -1;
                }
                at = line_end;
            }
            return -1;
        };
        if (!r.in_time || !r.problem.empty() || calls_of("total") < 0) {
            std::printf("  %-34s %s\n", path.name, !r.in_time ? "timed out" : !r.problem.empty() ? r.problem.c_str() : "no counts");
            continue;
        }
        std::printf("  %-34s %8ld %13ld\n", path.name, calls_of("write"), calls_of("total"));
        totals.push_back(calls_of("total"));
    }
    if (totals.size() == 2)
        std::printf("  character-at-a-time system calls / composed system calls: %.2f\n",
                    static_cast<double>(totals[0]) / static_cast<double>(totals[1]));
}

// Every byte the console route sends in one run, control bytes escaped: what
// a terminal of that description is given, to read or compare by eye.
void report_console_bytes(const std::string& binary, int columns, int row, const char* term)
{
    Session s = base(binary, paths[1]);
    s.environment = {std::string("TERM=") + term};
    s.output = Stream::file;
    s.columns = columns;
    s.start_row = row;
    const Recording r = record(s);
    std::string bytes;
    for (const Sequence& q : r.sequences)
        if (q.origin == Origin::program)
            bytes += q.bytes;
    std::string escaped;
    for (const char c : bytes) {
        if (c == '\x1b')
            escaped += "\\e";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    std::printf("\nConsole bytes, composed, %dx25 from row %d, TERM=%s, stdout to a file: %zu B "
                "(%d erasures)%s\n  %s\n",
                columns, row, term, bytes.size(), count(r.sequences, Origin::program, Kind::erasure),
                r.in_time && r.problem.empty() ? "" : " (incomplete run)", escaped.c_str());
}

struct Sample {
    double wall_us, cpu_us;
    long maxrss_kib;
};

template <typename T>
T quantile(std::vector<T> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

void report_startup(const std::string& probe, const std::vector<std::string>& floors,
                    const std::vector<std::string>& binaries, int runs)
{
    std::string dir = (std::filesystem::temp_directory_path() / "newline-bench.XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        return;
    }
    std::ofstream(dir + "/input") << "\n\n";

    std::vector<std::string> commands = {"/bin/true"};
    commands.insert(commands.end(), floors.begin(), floors.end());
    for (const std::string& b : binaries) {
        commands.push_back(b);
        commands.push_back(b + " x");
    }
    std::string line = probe + " " + std::to_string(runs) + " " + dir + "/input " + dir + "/output";
    for (const std::string& c : commands)
        line += " '" + c + "'";
    std::vector<std::vector<Sample>> samples(commands.size());
    if (FILE* p = popen(line.c_str(), "r")) {
        int index;
        long long wall_ns, user_us, sys_us;
        long rss;
        while (std::fscanf(p, "%d %lld %ld %lld %lld", &index, &wall_ns, &rss, &user_us, &sys_us) == 5)
            samples.at(static_cast<std::size_t>(index))
                .push_back({wall_ns / 1000.0, static_cast<double>(user_us + sys_us), rss});
        pclose(p);
    }
    std::filesystem::remove_all(dir);

    constexpr double maxrss_bound = 1.05;
    std::printf("\nStart-up and memory: a whole run, stdin from a file, stdout to a file, no terminal;\n"
                "%d runs of each, interleaved (wall time from fork to reaping); the floor of memory is\n"
                "the static C program that only calls printf, %s (bound: maxrss p50 at most %.2f times its)\n",
                runs, floors.front().c_str(), maxrss_bound);
    std::printf("  %-60s %10s %10s %10s %12s %12s %10s\n", "command", "wall p50", "p10", "p90", "user+sys p50",
                "maxrss p50", "max");
    double true_wall = 0;
    long floor_rss = 0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const auto& v = samples[i];
        if (v.empty()) {
            std::printf("  %-60s no samples\n", commands[i].c_str());
            continue;
        }
        std::vector<double> wall, cpu;
        std::vector<long> rss;
        for (const Sample& s : v) {
            wall.push_back(s.wall_us);
            cpu.push_back(s.cpu_us);
            rss.push_back(s.maxrss_kib);
        }
        const double median = quantile(wall, 0.5);
        if (i == 0)
            true_wall = median;
        if (i == 1)
            floor_rss = quantile(rss, 0.5);
        std::printf("  %-60s %8.0fus %8.0fus %8.0fus %10.0fus %8ld KiB %6ld KiB", commands[i].c_str(), median,
                    quantile(wall, 0.1), quantile(wall, 0.9), quantile(cpu, 0.5), quantile(rss, 0.5),
                    *std::max_element(rss.begin(), rss.end()));
        if (i > 0 && true_wall > 0)
            std::printf("  wall x%.2f", median / true_wall);
        if (i > 1 && floor_rss > 0) {
            const double ratio = static_cast<double>(quantile(rss, 0.5)) / static_cast<double>(floor_rss);
            const bool bounded = i > floors.size();
            std::printf("  maxrss/floor %.2f%s", ratio, bounded && ratio > maxrss_bound ? " OVER" : "");
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 200;
    std::string probe;
    std::vector<std::string> floors;
    std::vector<std::string> binaries;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (a == "--probe" && i + 1 < argc)
            probe = argv[++i];
        else if (a == "--floor" && i + 1 < argc)
            floors.push_back(argv[++i]);
        else
            binaries.push_back(std::filesystem::absolute(argv[i]).string());
    }
    if (binaries.empty() || probe.empty() || floors.empty() || runs < 1) {
        std::fprintf(stderr, "usage: %s [--runs N] --probe STARTUP_PROBE --floor PRINTF_ONLY [--floor OTHER]... "
                             "BINARY [BINARY...]\n",
                     argv[0]);
        return 2;
    }
    for (const std::string& binary : binaries) {
        std::printf("==== %s\n", binary.c_str());
        report_queries(binary);
        report_unanswered_run_time(binary);
        report_system_calls(binary);
        report_bytes_for(binary, "80x25 from the top-left", 80, 25, 1, true);
        report_bytes_for(binary, "80x25 from the bottom row (scrolls)", 80, 25, 25, false);
        report_bytes_for(binary, "40x25 from the top-left (wraps)", 40, 25, 1, false);
        report_bytes_for(binary, "40x25 from the bottom row (wraps and scrolls)", 40, 25, 25, false);
        report_bytes_for(binary, "40x25 from the bottom row, TERM=screen (no bce)", 40, 25, 25, false, "screen", false);
        for (const char* term : {"xterm-256color", "screen"})
            report_console_bytes(binary, 40, 25, term);
    }
    std::printf("\n");
    report_startup(probe, floors, binaries, runs);
    return 0;
}
