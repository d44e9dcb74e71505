// The conversation with a terminal about its cursor, through a scripted
// terminal on a clock of its own: answers prompt, late, in pieces or never,
// in one form or both, floods and keys typed at any moment, keys that look
// like answers, and reads of standard input in between.
// - every ask ends within the answer's wait, the wait for the device
//   attributes and their grace periods, and the wait at exit within its
//   bound, however much input pours in;
// - the keys kept never exceed their capacity;
// - where the terminal answers each question at once and in one piece and
//   the keys are plain (printable, LF), each ask gives the terminal's cursor
//   (from a terminal that counts from 0, its report as sent until one of
//   them holds a 0), and the keys come out of the conversation as typed, in
//   order, with no byte of an answer among them;
// - with keys that look like answers among them, an ask gives that or
//   what such a key sends, counted as the terminal counts: no key makes a
//   terminal be taken for one that counts from 0.
#include "conversation.h"
#include "require.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using dos::console::Conversation;
using dos::console::LineDiscipline;
using dos::console::Position;
using dos::console::TerminalLink;
using dos::console::TypedKeys;

struct Arrival {
    long long at;
    std::string bytes;
};

// What the terminal sends the program, in the order it arrives.
class ScriptedTerminal final : public TerminalLink {
public:
    ScriptedTerminal(FuzzedDataProvider& input) : input_(input)
    {
        knows_extended_ = input_.ConsumeBool();
        // st answers the DEC question with a CPR.
        cpr_for_extended_ = !knows_extended_ && input_.ConsumeBool();
        answers_ = input_.ConsumeIntegralInRange(0, 3) != 0;
        // dvtm answers no question for the device attributes, and counts
        // rows and columns from 0.
        knows_attributes_ = input_.ConsumeBool();
        counts_from_zero_ = input_.ConsumeBool();
        prompt_ = input_.ConsumeBool();
    }

    bool send(std::string_view bytes) override
    {
        const bool extended = bytes.find("\x1b[?6n") != std::string_view::npos;
        const bool cpr = bytes.find("\x1b[6n") != std::string_view::npos;
        if (!extended && !cpr)
            return true;
        cursor_ = {input_.ConsumeIntegralInRange(1, 300), input_.ConsumeIntegralInRange(1, 200)};
        ++questions_;
        if (!answers_)
            return true;
        std::string answer;
        const int counted_off = counts_from_zero_ ? 1 : 0;
        sent_ = {cursor_.column - counted_off, cursor_.row - counted_off};
        const std::string numbers = std::to_string(sent_.row) + ';' + std::to_string(sent_.column);
        if (extended && knows_extended_)
            answer += "\x1b[?" + numbers + 'R';
        if (extended && cpr_for_extended_)
            answer += "\x1b[" + numbers + 'R';
        if (cpr)
            answer += "\x1b[" + numbers + 'R';
        if (knows_attributes_ && bytes.find("\x1b[c") != std::string_view::npos)
            answer += "\x1b[?62;22c";
        if (prompt_) {
            arrive(now_, answer);
            return true;
        }
        // Late, or in pieces at any time, each after the one before.
        long long piece_at = now_;
        for (std::size_t at = 0; at < answer.size();) {
            const std::size_t length = input_.ConsumeIntegralInRange<std::size_t>(1, answer.size() - at);
            piece_at += input_.ConsumeIntegralInRange(0, 1500);
            arrive(piece_at, answer.substr(at, length));
            at += length;
        }
        return true;
    }

    std::string receive(long long until, std::size_t most) override
    {
        if (arrivals_.empty() || arrivals_.front().at > until) {
            now_ = std::max(now_, until);
            return {};
        }
        Arrival& next = arrivals_.front();
        now_ = std::max(now_, next.at);
        std::string bytes = next.bytes.substr(0, most);
        next.bytes.erase(0, bytes.size());
        if (next.bytes.empty())
            arrivals_.erase(arrivals_.begin());
        return bytes;
    }

    long long now() override { return now_; }

    // Bytes that arrive at `at`, after everything that arrives by then.
    void arrive(long long at, std::string bytes)
    {
        at = std::max(at, now_);
        const auto later = std::find_if(arrivals_.begin(), arrivals_.end(), [&](const Arrival& a) { return a.at > at; });
        arrivals_.insert(later, {at, std::move(bytes)});
    }

    void pass(long long time) { now_ += time; }

    Position cursor() const { return cursor_; }
    // The numbers of the last report, as the terminal counts.
    Position sent() const { return sent_; }
    // Every question answered at once and whole.
    bool well_behaved() const { return answers_ && prompt_; }
    int questions() const { return questions_; }

private:
    FuzzedDataProvider& input_;
    bool knows_extended_;
    bool cpr_for_extended_;
    bool answers_;
    bool knows_attributes_;
    bool counts_from_zero_;
    bool prompt_;
    long long now_ = 0;
    std::vector<Arrival> arrivals_;
    Position cursor_;
    Position sent_;
    int questions_ = 0;
};

bool plain(std::string_view keys)
{
    return std::all_of(keys.begin(), keys.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); });
}

LineDiscipline any_discipline(FuzzedDataProvider& input)
{
    LineDiscipline d;
    d.edits = input.ConsumeBool();
    d.echoes = input.ConsumeBool();
    d.echoes_erase = input.ConsumeBool();
    d.echoes_controls = input.ConsumeBool();
    d.utf8 = input.ConsumeBool();
    return d;
}

enum class Step { ask, keys, flood, look_alike_key, time_passes, read_line, pause_reads, kMaxValue = pause_reads };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    ScriptedTerminal terminal(input);
    Conversation conversation(terminal);
    const LineDiscipline discipline = any_discipline(input);
    // Plain keys only, and a terminal that answers at once: then nothing may
    // be lost, invented or taken for an answer.
    bool exact = terminal.well_behaved();
    // The same, with look-alike keys among the plain ones.
    bool only_keyboard_keys = exact;
    // Whether a report of the terminal has held a 0.
    bool told_zero = false;
    std::string typed;
    std::string came_out;
    long long last_question = -1;

    for (int steps = 0; steps < 32 && input.remaining_bytes() > 0; ++steps) {
        switch (input.ConsumeEnum<Step>()) {
        case Step::ask: {
            const int before = terminal.questions();
            const long long began = terminal.now();
            const auto answer = conversation.ask(discipline);
            // Each of the two waits may take the grace period for a reply half in.
            require(terminal.now() - began <=
                        Conversation::answer_wait + Conversation::attributes_wait + 2 * Conversation::grace,
                    "an ask ends within the answer's wait, the wait for the attributes and their grace periods");
            if (terminal.questions() > before)
                last_question = began;
            if (only_keyboard_keys && terminal.questions() > before) {
                const Position sent = terminal.sent();
                told_zero = told_zero || sent.row == 0 || sent.column == 0;
                const int counted_on = told_zero ? 1 : 0;
                const Position report{sent.column + counted_on, sent.row + counted_on};
                if (exact) {
                    require(answer.has_value(), "a terminal that answers at once is heard");
                    require(*answer == report, "the answer is the terminal's cursor, as its reports tell it");
                } else if (answer) {
                    const bool look_alike = answer->row == 1 + counted_on && answer->column >= 2 + counted_on &&
                                            answer->column <= 16 + counted_on;
                    require(*answer == report || look_alike,
                            "the answer is the terminal's or a look-alike key's, counted as the terminal counts");
                }
            }
            break;
        }
        case Step::keys: {
            const std::string keys = input.ConsumeRandomLengthString(64);
            exact = exact && plain(keys);
            only_keyboard_keys = only_keyboard_keys && plain(keys);
            typed += keys;
            terminal.arrive(terminal.now() + input.ConsumeIntegralInRange(0, 1500), keys);
            break;
        }
        case Step::flood: {
            // More than the keys kept, with no pause.
            const std::string keys(input.ConsumeIntegralInRange<std::size_t>(1, TypedKeys::capacity + 64), 'f');
            exact = false;
            only_keyboard_keys = false;
            for (long long at = terminal.now(); at < terminal.now() + 3000; at += 100)
                terminal.arrive(at, keys);
            break;
        }
        case Step::look_alike_key: {
            const std::string key = "\x1b[1;" + std::to_string(input.ConsumeIntegralInRange(2, 16)) + 'R';
            exact = false;
            terminal.arrive(terminal.now() + input.ConsumeIntegralInRange(0, 1500), key);
            break;
        }
        case Step::time_passes:
            terminal.pass(input.ConsumeIntegralInRange(0, 3000));
            break;
        case Step::read_line:
            came_out += conversation.typed().take_line(input.ConsumeIntegralInRange<std::size_t>(1, 512));
            break;
        case Step::pause_reads: {
            // A read of standard input at the terminal: whatever has come.
            std::string line = terminal.receive(terminal.now(), 512);
            if (conversation.answer_owed())
                conversation.drop_late_answers(line);
            came_out += conversation.typed().take_all() + line;
            break;
        }
        }
        require(conversation.typed().size() <= TypedKeys::capacity, "the keys kept stay within their capacity");
    }

    const long long finishing = terminal.now();
    conversation.end_run(discipline);
    if (last_question >= 0)
        require(terminal.now() <= std::max(finishing, last_question + Conversation::late_answer_wait) +
                                      Conversation::grace,
                "the wait at exit ends within its bound");
    came_out += conversation.typed().take_all();
    if (exact) {
        require(came_out.find('\x1b') == std::string::npos, "no byte of an answer is taken for a key");
        require(typed.starts_with(came_out), "keys come out as typed, in order");
    }
    return 0;
}
