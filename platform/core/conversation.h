// The questions put to a terminal about its cursor, and everything that
// comes back meanwhile: answers, late answers, answers in pieces, keys that
// look like answers, and keys typed by a hurried user. Every wait is bounded
// in time, and the keys kept in bytes; each question gets one answer, and an
// answer owed is kept from standard input and from the shell.
#pragma once

#include "console_core.h"
#include "cursor_report.h"
#include "typed_keys.h"

#include <optional>
#include <string>
#include <string_view>

namespace dos::console {

// How the conversation reaches the terminal: bytes out, bytes in, and a clock
// in milliseconds.
class TerminalLink {
public:
    // False when not all of the bytes could be sent.
    virtual bool send(std::string_view bytes) = 0;
    // Waits until input is there or the clock reaches `until`, and reads up
    // to `most` bytes of it; empty when none came by then.
    virtual std::string receive(long long until, std::size_t most) = 0;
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
    // At exit, an answer still owed is awaited until this long after its
    // question, twice the ask's own wait: a run that ends sooner (standard
    // input not at the terminal) pays the difference once, at most a second.
    // Where the terminal answered the question for its device attributes,
    // nothing is owed any more, and nothing is awaited.
    static constexpr long long late_answer_wait = 2000;
    // The cursor question is followed by the question for the device
    // attributes (DA), which terminals answer in order, after the cursor's
    // answers: its answer tells at once that nothing more comes, not even a
    // second CPR from a terminal that answers the DEC question with one too
    // (st). After the cursor's answer, how long that answer is awaited from
    // a terminal not yet known to send it: it writes its answers together,
    // so the second is right behind the first. One that has not sent it by
    // then does not know the question (dvtm), and is not asked it again.
    static constexpr long long attributes_wait = 50;

    explicit Conversation(TerminalLink& link) : link_(link) {}

    // Asks where the cursor stands. Keys that came before the question were
    // edited and echoed by the terminal; those that come with the answer are
    // edited as `discipline` says. Empty when no answer came in time, now
    // or at an earlier ask.
    // Some terminals (dvtm) count rows and columns from 0. Nothing in an
    // answer without a 0 tells how the terminal counts, and it is taken to
    // count from 1; an answer with a 0, which no key sends and no terminal
    // counting from 1 sends, tells that it counts from 0, and this answer and
    // every one after it are counted on by 1.
    std::optional<Position> ask(const LineDiscipline& discipline);

    // Keys typed during asks, for standard input.
    TypedKeys& typed() { return typed_; }

    // Whether input read from the terminal may hold an answer that came
    // late, which `drop_late_answers` takes out.
    bool answer_owed() const { return owed_ > 0 || attributes_owed_ > 0 || holds_reply_start(); }
    // Takes the answers owed out of `input`, read from the terminal.
    void drop_late_answers(std::string& input);

    // At a pause while an answer is owed: keys read from the terminal, with
    // whatever of the answer comes among them, taken as during an ask.
    void take_keys(std::string_view input, const LineDiscipline& discipline) { feed(input, discipline); }

    // At exit: an answer still owed is awaited for a bounded time and taken
    // off the input; the keys read meanwhile join those typed.
    void end_run(const LineDiscipline& discipline);

private:
    enum class Support { unknown, yes, no };

    // Whether the input held so far ends in the beginning of a reply.
    bool holds_reply_start() const { return reader_.holds_report_start() || reader_.holds_string_start(); }

    // Reads input until `done` or the deadline; a reply half in at the
    // deadline gets the grace period.
    template <typename Done>
    void read_until(long long deadline, const LineDiscipline& discipline, Done done);
    // Feeds one piece of input; the keys in it join `typed_`.
    void feed(std::string_view input, const LineDiscipline& discipline);
    // Reads one byte of input.
    void take(unsigned char byte);
    void on_report();
    void on_attributes();
    // Settles whether the report held as the candidate was a key's or the
    // answer; the answer is awaited again.
    void resolve_candidate(bool was_key);

    TerminalLink& link_;
    CursorReportReader reader_;
    TypedKeys typed_;
    bool answers_ = true;
    bool counts_from_zero_ = false;
    Support extended_ = Support::unknown;
    Support attributes_ = Support::unknown;
    // CPRs still to come for questions asked; one comes per CPR question,
    // and a DECXCPR question's answer is never taken for a key.
    int owed_ = 0;
    // Answers still to come to the questions for the device attributes.
    int attributes_owed_ = 0;
    long long asked_at_ = 0;
    // The question now asked was asked in both forms.
    bool asked_both_ = false;

    // Where the conversation stands with the question last asked.
    enum class Phase {
        // No question is awaited: a report that comes is late, or a key's.
        idle,
        // The question is asked, its answer not in.
        awaiting,
        // A CPR that a key also sends is held (`held_`), with the keys read
        // before it: the answer unless another report follows.
        candidate,
        // The answer is in; what else the terminal owes is still read.
        answered,
        // The answer is a CPR to both forms of the question: a second CPR
        // like it (`held_`) may follow, and is dropped.
        duplicate,
        // The same, for a CPR that came late, after the ask.
        late_duplicate,
    };
    Phase phase_ = Phase::idle;
    Position held_;
    std::string before_candidate_;
    // The answer to the question last asked.
    std::optional<Position> answer_;
};

} // namespace dos::console
