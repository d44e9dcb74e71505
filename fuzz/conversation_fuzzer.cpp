// The conversation with a terminal about its cursor, through a scripted
// terminal on a clock of its own: answers prompt, late, in pieces or never,
// in one form or both, floods and keys typed at any moment, keys that look
// like answers, and reads of standard input in between.
// - every ask ends within the answers' waits, the wait for the device
//   attributes and their grace periods, and the wait at exit within its
//   bound, however much input pours in;
// - the keys kept never exceed their capacity;
// - where the terminal answers each question at once and in one piece and
//   the keys are plain (printable, LF), each ask gives the terminal's
//   cursor counted from 1, whether its description says how it counts or
//   not, and the keys come out of the conversation as typed, in order, with
//   no byte of an answer among them;
// - with keys that look like answers among them, an ask gives that or
//   what such a key sends, counted as the terminal counts.
#include "conversation.h"
#include "require.h"
#include "scripted_terminal.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using dos::console::Conversation;
using dos::console::Counting;
using dos::console::ScriptedTerminal;
using dos::console::LineDiscipline;
using dos::console::Position;
using dos::console::TerminalLink;
using dos::console::TypedKeys;

// How the terminal answers, chosen by the fuzzer: at once or in pieces at
// any time, in one form or both, counted from 0 or 1, with a description
// that says how it counts or not.
class Behaviour {
public:
    explicit Behaviour(FuzzedDataProvider& input) : input_(input)
    {
        knows_extended_ = input_.ConsumeBool();
        // st answers the DEC question with a CPR.
        cpr_for_extended_ = !knows_extended_ && input_.ConsumeBool();
        answers_ = input_.ConsumeIntegralInRange(0, 3) != 0;
        // dvtm answers no question for the device attributes, and counts
        // rows and columns from 0.
        knows_attributes_ = input_.ConsumeBool();
        counts_from_zero_ = input_.ConsumeBool();
        described_ = input_.ConsumeBool();
        prompt_ = input_.ConsumeBool();
    }

    Counting description() const
    {
        if (!described_)
            return Counting::unknown;
        return counts_from_zero_ ? Counting::from_zero : Counting::from_one;
    }

    void respond(ScriptedTerminal& terminal, std::string_view bytes)
    {
        const bool extended = bytes.find("\x1b[?6n") != std::string_view::npos;
        const bool cpr = bytes.find("\x1b[6n") != std::string_view::npos;
        if (!extended && !cpr)
            return;
        // The question after a carriage return is asked at the first column
        // of the cursor's row, which is put back after it.
        const bool at_first_column = bytes.find('\r') != std::string_view::npos;
        if (!at_first_column)
            cursor_ = {input_.ConsumeIntegralInRange(1, 300), input_.ConsumeIntegralInRange(1, 200)};
        if (!answers_)
            return;
        std::string answer;
        const int counted_off = counts_from_zero_ ? 1 : 0;
        const Position at = at_first_column ? Position{1, cursor_.row} : cursor_;
        const Position sent{at.column - counted_off, at.row - counted_off};
        const std::string numbers = std::to_string(sent.row) + ';' + std::to_string(sent.column);
        if (extended && knows_extended_)
            answer += "\x1b[?" + numbers + 'R';
        if (extended && cpr_for_extended_)
            answer += "\x1b[" + numbers + 'R';
        if (cpr)
            answer += "\x1b[" + numbers + 'R';
        if (knows_attributes_ && bytes.find("\x1b[c") != std::string_view::npos)
            answer += "\x1b[?62;22c";
        if (prompt_) {
            terminal.arrive(terminal.now(), answer);
            return;
        }
        // Late, or in pieces at any time, each after the one before.
        long long piece_at = terminal.now();
        for (std::size_t at_byte = 0; at_byte < answer.size();) {
            const std::size_t length = input_.ConsumeIntegralInRange<std::size_t>(1, answer.size() - at_byte);
            piece_at += input_.ConsumeIntegralInRange(0, 1500);
            terminal.arrive(piece_at, answer.substr(at_byte, length));
            at_byte += length;
        }
    }

    Position cursor() const { return cursor_; }
    bool counts_from_zero() const { return counts_from_zero_; }
    // Every question answered at once and whole.
    bool well_behaved() const { return answers_ && prompt_; }

private:
    FuzzedDataProvider& input_;
    bool knows_extended_;
    bool cpr_for_extended_;
    bool answers_;
    bool knows_attributes_;
    bool counts_from_zero_;
    bool described_;
    bool prompt_;
    Position cursor_;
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
    Behaviour behaviour(input);
    ScriptedTerminal terminal(
        [&](ScriptedTerminal& t, std::string_view bytes, int) { behaviour.respond(t, bytes); });
    Conversation conversation(terminal, behaviour.description());
    const LineDiscipline discipline = any_discipline(input);
    // Plain keys only, and a terminal that answers at once: then nothing may
    // be lost, invented or taken for an answer.
    bool exact = behaviour.well_behaved();
    // The same, with look-alike keys among the plain ones.
    bool only_keyboard_keys = exact;
    std::string typed;
    std::string came_out;
    long long last_question = -1;

    for (int steps = 0; steps < 32 && input.remaining_bytes() > 0; ++steps) {
        switch (input.ConsumeEnum<Step>()) {
        case Step::ask: {
            const int before = terminal.questions();
            const long long began = terminal.now();
            const auto answer = conversation.ask(discipline);
            // Each of the waits may take the grace period for a reply half
            // in; the question after a carriage return has a wait of its own.
            require(terminal.now() - began <= 2 * Conversation::answer_wait + Conversation::attributes_wait +
                                                  3 * Conversation::grace,
                    "an ask ends within the answers' waits, the wait for the attributes and their grace periods");
            if (terminal.questions() > before)
                last_question = began;
            if (only_keyboard_keys && terminal.questions() > before) {
                // Counted from 1, whatever the terminal counts from: its
                // description, a 0 or the question after a carriage return
                // tells it.
                const Position report = behaviour.cursor();
                if (exact) {
                    require(answer.has_value(), "a terminal that answers at once is heard");
                    require(*answer == report, "the answer is the terminal's cursor");
                } else if (answer) {
                    const int counted_on = behaviour.counts_from_zero() ? 1 : 0;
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
            std::string line = terminal.receive(terminal.now(), 512).value;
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
