// The questions put to a terminal about its cursor, and everything that
// comes back meanwhile: answers, late answers, answers in pieces, keys that
// look like answers, and keys typed by a hurried user. The reader turns the
// input into events; one table of phase and event says what each does.
// Every wait is bounded in time, and the keys kept in bytes; each question
// gets one answer, and an answer owed is kept from standard input and from
// the shell until it arrives or its bound passes.
#pragma once

#include "console_core.h"
#include "cursor_report.h"
#include "failure.h"
#include "typed_keys.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos::console {

// How the conversation reaches the terminal: bytes out, bytes in, and a clock
// in milliseconds.
class TerminalLink {
public:
    // Fails when not all of the bytes could be sent.
    [[nodiscard]] virtual std::error_code send(std::string_view bytes) = 0;
    // Waits until input is there or the clock reaches `until`, and reads up
    // to `most` bytes of it: `Failure::timed_out` when none came by then,
    // `Failure::hung_up` when the terminal has gone.
    [[nodiscard]] virtual Outcome<std::string> receive(long long until, std::size_t most) = 0;
    virtual long long now() = 0;

protected:
    ~TerminalLink() = default;
};

class Conversation {
public:
    // How long an ask waits for the terminal's answer. Measured here from
    // the question's write to the answer's read: libvterm 40 to 60
    // microseconds, st 0.1 to 0.6 ms, tmux 0.4 to 0.7 ms, GNU screen 0.4
    // to 0.6 ms; over a remote link the answer takes a round trip, some
    // hundreds of milliseconds on the slowest links in use (a satellite hop
    // alone is 600). A terminal that has not answered within a second is
    // taken as one that never will, and is not asked again.
    static constexpr long long answer_wait = 1000;
    // An answer half in at the deadline: the rest of it was sent with it
    // and is on its way, a packet behind at most.
    static constexpr long long grace = 200;
    // An answer still owed is owed for the rest of the run: it never shows
    // and is never read as keys. At exit, and where a signal is held, it is
    // awaited until this long after its question, twice the ask's own wait:
    // a run that ends sooner (standard input not at the terminal) pays the
    // difference once, at most a second.
    static constexpr long long late_answer_wait = 2000;
    // The cursor question is followed by the question for the device
    // attributes (DA), which terminals answer in order, after the cursor's
    // answers: its answer tells at once that nothing more comes, not even a
    // second CPR from a terminal that answers the DEC question with one too
    // (st). After the cursor's answer, how long the ask waits for it from a
    // terminal not yet known to send it: it writes its answers together, so
    // the second is right behind the first. Past that the ask ends; the
    // answer is still owed until its bound.
    static constexpr long long attributes_wait = 50;

    Conversation(TerminalLink& link, Counting counting) : link_(link), described_(counting), counting_(counting) {}

    // Asks where the cursor stands, counted from 1. Keys that came before
    // the question were edited and echoed by the terminal; those that come
    // with the answer are edited as `discipline` says. Empty when no answer
    // came in time, now or at an earlier ask.
    // A terminal whose description does not say how it counts (dvtm) tells
    // it by an answer with a 0, which no key sends; where the first answer
    // has none, or the device attributes' answer has not come, it is asked
    // once more after a carriage return, where the column is the first, and
    // its cursor put back.
    std::optional<Position> ask(const LineDiscipline& discipline);

    // Keys typed during asks, for standard input.
    TypedKeys& typed() { return typed_; }

    // Whether an answer is still owed: input read from the terminal may
    // then hold it, which `drop_late_answers` takes out.
    bool answer_owed() const;
    // Takes the answers owed out of `input`, read from the terminal.
    void drop_late_answers(std::string& input);

    // At a pause while an answer is owed: keys read from the terminal, with
    // whatever of the answer comes among them, taken as during an ask.
    void take_keys(std::string_view input, const LineDiscipline& discipline);

    // The answers still owed are awaited until they are in or their bound
    // has passed; the keys read meanwhile join those typed. Past the bound
    // they are still owed.
    void await_owed(const LineDiscipline& discipline);

    // At exit: the answers still owed are awaited, then no longer owed, and
    // what is held of the input is given up.
    void end_run(const LineDiscipline& discipline);

    // Where the conversation stands.
    enum class Phase {
        // No question is awaited; answers to earlier ones (the device
        // attributes, the same report again) may be owed.
        quiet,
        // The question is out, its answer not in.
        awaiting,
        // A CPR that a key also sends is held, with the keys read after it:
        // the answer unless another report follows.
        candidate,
        // The answer is in; the ask still reads what else the terminal owes.
        answered,
        // The ask ended without its answer, which is still owed.
        late,
    };
    // What came, as the conversation tells it apart.
    enum class Event {
        keys,
        // A CPR that a key also sends.
        look_alike,
        // A report that no key sends.
        report,
        // The same report again, for the other form of the question.
        repeat,
        // A report with a 0 from a terminal that counts from 1: another
        // program's, or garbled.
        stray,
        attributes,
        // The ask's wait is over.
        deadline,
        // The bound of every answer owed has passed, at exit.
        bound,
    };
    enum class Action {
        // What cannot come in the phase.
        none,
        keep,
        drop,
        hold,
        // Keys after the report held wait with it.
        defer,
        // The report held was a key's; this one is held, or the answer.
        key_then_hold,
        key_then_answer,
        answer,
        // The report held was the answer; with the device attributes, they
        // are counted too.
        held_answer,
        held_answer_and_count,
        count,
        // The device attributes before this question's answer: an earlier
        // question's, where one is owed, or perhaps this one's, early.
        count_early,
        // The answer to an ask that ended without it.
        late_answer,
        give_up,
        expire,
    };
    struct Transition {
        Action action;
        Phase next;
    };
    static Transition transition(Phase phase, Event event);

    Phase phase() const { return phase_; }

private:
    enum class Support { unknown, yes, no };

    // Reads input until `done` or the deadline; a reply half in at the
    // deadline gets the grace period. The deadline is then an event.
    template <typename Done>
    void read_until(long long deadline, const LineDiscipline& discipline, Done done);
    // Reads one piece of input, as the conversation stands.
    void feed(std::string_view input);
    // Handles the events the reader has found, in order.
    void handle_events();
    Event classify(const InputEvent& input) const;
    void handle(Event event, const InputEvent& input);
    // The keys kept since the last call.
    std::string take_kept() { return std::exchange(kept_, {}); }
    void keep_report(Position report);
    void take_answer(Position report, bool extended);
    // The question again after a carriage return, where the column is the
    // first: how the terminal counts.
    void find_counting(const LineDiscipline& discipline);

    TerminalLink& link_;
    CursorReportReader reader_;
    std::vector<InputEvent> events_;
    TypedKeys typed_;
    // How the description says the terminal counts, and how it is known to.
    const Counting described_;
    Counting counting_;
    bool counted_at_first_column_ = false;
    bool answers_ = true;
    Support extended_ = Support::unknown;
    Support attributes_ = Support::unknown;

    // What was asked and what is still owed, with its bound.
    Phase phase_ = Phase::quiet;
    long long asked_at_ = 0;
    long long owed_until_ = 0;
    bool asked_both_ = false;
    bool asked_attributes_ = false;
    // Device attributes' answers owed, oldest first.
    int attributes_owed_ = 0;
    // Device attributes came while this question's answer was awaited.
    bool early_attributes_ = false;
    // The same report may come again, for the other form of the question.
    std::optional<Position> repeat_;
    // The report held as a candidate, and the keys after it.
    Position held_;
    std::string held_keys_;
    // Keys read, and not yet handed on.
    std::string kept_;
    std::optional<Position> answer_;
};

} // namespace dos::console
