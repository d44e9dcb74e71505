#include "conversation.h"

#include <algorithm>
#include <string>
#include <utility>

namespace dos::console {

namespace {

// DSR 6 (ECMA-48 8.3.35), answered by a CPR, and DEC's DSR 6 with the
// private ?, answered by a DECXCPR where the terminal knows it. Asked both at
// first, the terminal answers in that order; one that ignores the second
// sends the first answer only.
constexpr std::string_view cpr_question = "\x1b[6n";
constexpr std::string_view extended_question = "\x1b[?6n";
// DA (ECMA-48 8.3.24), answered by ESC [ ? ... c.
constexpr std::string_view attributes_question = "\x1b[c";

// Most bytes read at once: a flood is read in pieces no bigger than the keys kept.
constexpr std::size_t piece = TypedKeys::capacity;

std::string cpr_bytes(Position at)
{
    return "\x1b[" + std::to_string(at.row) + ';' + std::to_string(at.column) + 'R';
}

bool has_zero(Position report)
{
    return report.row == 0 || report.column == 0;
}

} // namespace

std::optional<Position> Conversation::ask(const LineDiscipline& discipline)
{
    if (!answers_)
        return std::nullopt;
    // What came before the question: keys, and answers owed to earlier ones.
    // No more than the keys kept can hold and as much again: reports that
    // are dropped rather than kept (late, garbled) may keep coming from a
    // terminal that floods them, and must not hold the question back.
    std::size_t read_before = 0;
    for (std::string input = link_.receive(link_.now(), piece); !input.empty();
         input = link_.receive(link_.now(), piece)) {
        for (const char c : input)
            take(static_cast<unsigned char>(c));
        typed_.add_edited(std::exchange(reader_.typed, {}));
        read_before += input.size();
        if (typed_.size() == TypedKeys::capacity || read_before >= 2 * piece)
            break;
    }

    std::string question;
    if (extended_ != Support::no)
        question += extended_question;
    if (extended_ != Support::yes)
        question += cpr_question;
    const bool follow = attributes_ != Support::no;
    if (follow)
        question += attributes_question;
    if (!link_.send(question)) {
        answers_ = false;
        return std::nullopt;
    }
    asked_at_ = link_.now();
    asked_both_ = extended_ == Support::unknown;
    // Answers still owed to earlier questions are not waited for.
    const int owed_before = owed_;
    if (extended_ != Support::yes)
        ++owed_;
    const int attributes_before = attributes_owed_;
    if (follow)
        ++attributes_owed_;
    phase_ = Phase::awaiting;
    answer_.reset();
    // A DECXCPR answer is the whole answer: no other form is awaited.
    const auto answered = [&] {
        return (phase_ == Phase::answered || phase_ == Phase::duplicate) &&
               (extended_ == Support::yes || owed_ <= owed_before);
    };
    const auto attributes_in = [&] { return follow && attributes_owed_ <= attributes_before; };
    read_until(asked_at_ + answer_wait, discipline, [&] { return attributes_in() || answered(); });
    if (phase_ == Phase::candidate) {
        // No other report followed: the one that a key also sends was the answer.
        answer_ = held_;
        resolve_candidate(false);
        phase_ = Phase::answered;
        owed_ = std::max(owed_ - 1, 0);
        if (extended_ == Support::unknown)
            extended_ = Support::no;
        typed_.add_typed(std::exchange(reader_.typed, {}), discipline);
    }
    if (answer_ && follow && !attributes_in()) {
        const long long deadline =
            attributes_ == Support::yes ? asked_at_ + answer_wait : link_.now() + attributes_wait;
        read_until(deadline, discipline, attributes_in);
        if (!attributes_in()) {
            attributes_ = Support::no;
            attributes_owed_ = 0;
        }
    }
    phase_ = Phase::idle;
    if (!answer_) {
        answers_ = false;
        return std::nullopt;
    }
    if (has_zero(*answer_))
        counts_from_zero_ = true;
    if (counts_from_zero_)
        return Position{answer_->column + 1, answer_->row + 1};
    return answer_;
}

template <typename Done>
void Conversation::read_until(long long deadline, const LineDiscipline& discipline, Done done)
{
    bool graced = false;
    while (!done()) {
        const long long now = link_.now();
        if (now >= deadline) {
            if (graced || !holds_reply_start())
                break;
            deadline += grace;
            graced = true;
        }
        const std::string input = link_.receive(deadline, piece);
        // Nothing before the deadline: the wait is over, or the terminal is gone.
        if (input.empty() && link_.now() < deadline)
            break;
        feed(input, discipline);
    }
    // Past the deadline what has come is still read, once: a stop may have
    // taken the whole wait while the answer stood waiting.
    if (!done())
        feed(link_.receive(link_.now(), piece), discipline);
}

void Conversation::feed(std::string_view input, const LineDiscipline& discipline)
{
    for (const char c : input)
        take(static_cast<unsigned char>(c));
    // Keys after a report that a key also sends wait until it is known
    // which of the two it was.
    if (phase_ != Phase::candidate)
        typed_.add_typed(std::exchange(reader_.typed, {}), discipline);
}

void Conversation::take(unsigned char byte)
{
    // A report cut short by a control byte (the end of a line typed, say)
    // is dropped rather than given up as typed: no key sends the beginning
    // of a report and then a control.
    if ((byte < 0x20 || byte == 0x7F) && reader_.holds_report_start())
        reader_.end_input();
    switch (reader_.feed(byte)) {
    case Completed::nothing:
        break;
    case Completed::cursor_report:
        on_report();
        break;
    case Completed::device_attributes:
        on_attributes();
        break;
    }
}

void Conversation::on_report()
{
    const Position report = reader_.report();
    const bool answer_awaited = phase_ == Phase::awaiting || phase_ == Phase::candidate;
    if (reader_.extended()) {
        // No key sends it: the answer, or one that came late and is dropped.
        if (answer_awaited) {
            if (phase_ == Phase::candidate)
                resolve_candidate(true);
            answer_ = report;
            extended_ = Support::yes;
            phase_ = Phase::answered;
        }
        return;
    }
    if ((phase_ == Phase::duplicate || phase_ == Phase::late_duplicate) && report == held_) {
        phase_ = phase_ == Phase::duplicate ? Phase::answered : Phase::idle;
        return;
    }
    if (answer_awaited && extended_ != Support::yes) {
        // Perhaps the answer to this question; a report before it that a
        // key also sends was then a key's, unless this is the same answer
        // to the other form of the question.
        if (phase_ == Phase::candidate && asked_both_ && report == held_)
            return;
        if (phase_ == Phase::candidate)
            resolve_candidate(true);
        if (reader_.could_be_key()) {
            phase_ = Phase::candidate;
            held_ = report;
            before_candidate_ = std::exchange(reader_.typed, {});
            return;
        }
        answer_ = report;
        --owed_;
        if (extended_ == Support::unknown)
            extended_ = Support::no;
        // Some terminals (st) answer both questions with a CPR: the second,
        // written with the first, is dropped when it comes.
        phase_ = asked_both_ ? Phase::duplicate : Phase::answered;
        held_ = report;
        return;
    }
    if (owed_ > 0) {
        // The CPR behind a DECXCPR answer, or one that came late; where that
        // answered both forms of the question, a second like it may follow.
        --owed_;
        if ((phase_ == Phase::idle || phase_ == Phase::late_duplicate) && asked_both_) {
            phase_ = Phase::late_duplicate;
            held_ = report;
        }
        return;
    }
    // A report with a 0 is no key's: another program's answer, dropped.
    if (!has_zero(report))
        reader_.typed += cpr_bytes(report);
}

void Conversation::on_attributes()
{
    // Another program's question's, or one asked before a terminal was taken
    // for one that does not answer it.
    if (attributes_owed_ == 0)
        return;
    attributes_ = Support::yes;
    // Terminals answer in order: with the last question's answered, no
    // other answer is coming.
    if (--attributes_owed_ == 0) {
        owed_ = 0;
        if (phase_ == Phase::duplicate)
            phase_ = Phase::answered;
        else if (phase_ == Phase::late_duplicate)
            phase_ = Phase::idle;
    }
}

void Conversation::resolve_candidate(bool was_key)
{
    std::string keys = std::exchange(before_candidate_, {});
    if (was_key)
        keys += cpr_bytes(held_);
    reader_.typed.insert(0, keys);
    phase_ = Phase::awaiting;
}

void Conversation::drop_late_answers(std::string& input)
{
    std::string kept;
    for (const char c : input) {
        take(static_cast<unsigned char>(c));
        kept += std::exchange(reader_.typed, {});
    }
    // A report cut at the end of this input is completed by the next.
    if (!holds_reply_start()) {
        reader_.end_input();
        kept += std::exchange(reader_.typed, {});
    }
    input = std::move(kept);
}

void Conversation::end_run(const LineDiscipline& discipline)
{
    if (answer_owed())
        read_until(asked_at_ + late_answer_wait, discipline, [&] { return !answer_owed(); });
    reader_.end_input();
    typed_.add_typed(std::exchange(reader_.typed, {}), discipline);
}

} // namespace dos::console
