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
// The cursor saved (DECSC), taken to the first column, asked for, and put
// back (DECRC): the answer's column tells how the terminal counts.
constexpr std::string_view to_first_column = "\x1b" "7\r";
constexpr std::string_view back_from_first_column = "\x1b" "8";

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

using Phase = Conversation::Phase;
using Event = Conversation::Event;
using Action = Conversation::Action;
using Transition = Conversation::Transition;

constexpr int event_count = static_cast<int>(Event::bound) + 1;

// The conversation's rules, one row a phase, one column an event:
//   keys, look_alike, report, repeat, stray, attributes, deadline, bound.
// `none` marks what cannot come in that phase: the end of a wait comes only
// during an ask, which leaves the awaiting, candidate and answered phases
// only at its end; the bound only at exit, after every ask; and the same
// report again only after an answer, until the ask ends.
constexpr Transition table[][event_count] = {
    // quiet: keys and what keys send are kept; other reports were another
    // program's, or owed and taken by the fence of the device attributes.
    {{Action::keep, Phase::quiet},
     {Action::keep, Phase::quiet},
     {Action::drop, Phase::quiet},
     {Action::drop, Phase::quiet},
     {Action::drop, Phase::quiet},
     {Action::count, Phase::quiet},
     {Action::none, Phase::quiet},
     {Action::expire, Phase::quiet}},
    // awaiting: a report that a key also sends is held until it is known
    // which of the two it is; one that no key sends is the answer.
    {{Action::keep, Phase::awaiting},
     {Action::hold, Phase::candidate},
     {Action::answer, Phase::answered},
     {Action::none, Phase::awaiting},
     {Action::drop, Phase::awaiting},
     {Action::count_early, Phase::awaiting},
     {Action::give_up, Phase::late},
     {Action::none, Phase::awaiting}},
    // candidate: another report after the one held makes that a key's; the
    // same again (both forms answered), the device attributes or the end of
    // the wait make it the answer.
    {{Action::defer, Phase::candidate},
     {Action::key_then_hold, Phase::candidate},
     {Action::key_then_answer, Phase::answered},
     {Action::held_answer, Phase::answered},
     {Action::drop, Phase::candidate},
     {Action::held_answer_and_count, Phase::answered},
     {Action::held_answer, Phase::answered},
     {Action::none, Phase::candidate}},
    // answered: the device attributes and the same report again are still
    // read; the end of the wait ends the ask.
    {{Action::keep, Phase::answered},
     {Action::keep, Phase::answered},
     {Action::drop, Phase::answered},
     {Action::drop, Phase::answered},
     {Action::drop, Phase::answered},
     {Action::count, Phase::answered},
     {Action::drop, Phase::quiet},
     {Action::none, Phase::answered}},
    // late: the first report is the answer that did not come in time.
    {{Action::keep, Phase::late},
     {Action::late_answer, Phase::quiet},
     {Action::late_answer, Phase::quiet},
     {Action::none, Phase::late},
     {Action::drop, Phase::late},
     {Action::count, Phase::late},
     {Action::none, Phase::late},
     {Action::expire, Phase::quiet}},
};

} // namespace

Transition Conversation::transition(Phase phase, Event event)
{
    return table[static_cast<int>(phase)][static_cast<int>(event)];
}

std::optional<Position> Conversation::ask(const LineDiscipline& discipline)
{
    if (!answers_)
        return std::nullopt;
    // What came before the question: keys, and answers owed to earlier ones.
    // No more than the keys kept can hold and as much again: reports that
    // are dropped rather than kept (late, garbled) may keep coming from a
    // terminal that floods them, and must not hold the question back.
    std::size_t read_before = 0;
    for (auto input = link_.receive(link_.now(), piece); input; input = link_.receive(link_.now(), piece)) {
        feed(input.value);
        typed_.add_edited(take_kept());
        read_before += input.value.size();
        if (typed_.size() == TypedKeys::capacity || read_before >= 2 * piece)
            break;
    }

    std::string question;
    if (extended_ != Support::no)
        question += extended_question;
    if (extended_ != Support::yes)
        question += cpr_question;
    const bool asks_attributes = attributes_ != Support::no;
    if (asks_attributes)
        question += attributes_question;
    if (link_.send(question)) {
        answers_ = false;
        return std::nullopt;
    }
    asked_at_ = link_.now();
    owed_until_ = asked_at_ + late_answer_wait;
    asked_both_ = extended_ == Support::unknown;
    if (attributes_owed_ == 0)
        repeat_.reset();
    asked_attributes_ = asks_attributes;
    if (asks_attributes)
        ++attributes_owed_;
    early_attributes_ = false;
    phase_ = Phase::awaiting;
    answer_.reset();

    const auto counting_unknown = [&] { return counting_ == Counting::unknown && answer_ && !has_zero(*answer_); };
    read_until(asked_at_ + answer_wait, discipline, [&] { return phase_ == Phase::answered; });
    if (phase_ == Phase::candidate)
        handle(Event::deadline, {});
    if (phase_ == Phase::answered && asks_attributes && attributes_owed_ > 0) {
        const long long deadline = attributes_ == Support::yes && !early_attributes_ ? asked_at_ + answer_wait
                                                                                   : link_.now() + attributes_wait;
        read_until(deadline, discipline, [&] { return attributes_owed_ == 0; });
        if (attributes_owed_ > 0 && early_attributes_)
            handle(Event::attributes, {});
        // Whatever else was written with the answer has come by now.
        if (attributes_owed_ > 0)
            repeat_.reset();
    }
    // Where the description does not say how the terminal counts, the
    // question after a carriage return tells it, once, and tells too
    // whether the device attributes' answer is coming.
    if (phase_ == Phase::answered && described_ == Counting::unknown && !counted_at_first_column_ &&
        (counting_unknown() || attributes_owed_ > 0)) {
        counted_at_first_column_ = true;
        find_counting(discipline);
    }
    handle(Event::deadline, {});
    if (!answer_)
        return std::nullopt;
    if (counting_ == Counting::from_zero)
        return Position{answer_->column + 1, answer_->row + 1};
    return answer_;
}

void Conversation::find_counting(const LineDiscipline& discipline)
{
    const Position answer = *answer_;
    std::string question(to_first_column);
    question += extended_ == Support::yes ? extended_question : cpr_question;
    question += back_from_first_column;
    if (link_.send(question)) {
        counting_ = Counting::from_one;
        return;
    }
    answer_.reset();
    asked_both_ = false;
    asked_attributes_ = false;
    const bool attributes_pending = attributes_owed_ > 0;
    repeat_.reset();
    phase_ = Phase::awaiting;
    read_until(link_.now() + answer_wait, discipline, [&] { return phase_ == Phase::answered; });
    if (phase_ == Phase::candidate)
        handle(Event::deadline, {});
    if (phase_ == Phase::answered) {
        if (counting_ == Counting::unknown)
            counting_ = answer_->column == 0 ? Counting::from_zero : Counting::from_one;
        // Terminals answer in order: device attributes not in before this
        // answer are not coming, and the terminal does not know the question.
        if (attributes_pending && attributes_ != Support::yes)
            attributes_ = Support::no;
    } else {
        counting_ = Counting::from_one;
    }
    answer_ = answer;
    phase_ = Phase::answered;
}

template <typename Done>
void Conversation::read_until(long long deadline, const LineDiscipline& discipline, Done done)
{
    bool graced = false;
    while (!done()) {
        if (link_.now() >= deadline) {
            if (graced || !reader_.holds_reply_start())
                break;
            deadline += grace;
            graced = true;
        }
        const auto input = link_.receive(deadline, piece);
        if (input.error == Failure::timed_out)
            continue;
        if (input.error)
            break;
        take_keys(input.value, discipline);
    }
    // Past the deadline what has come is still read, once: a stop may have
    // taken the whole wait while the answer stood waiting.
    if (!done()) {
        if (const auto input = link_.receive(link_.now(), piece))
            take_keys(input.value, discipline);
    }
}

bool Conversation::answer_owed() const
{
    return phase_ == Phase::late || attributes_owed_ > 0 || repeat_ || reader_.holds_reply_start();
}

void Conversation::feed(std::string_view input)
{
    reader_.read(input, events_);
    handle_events();
}

void Conversation::handle_events()
{
    for (const InputEvent& event : events_)
        handle(classify(event), event);
    events_.clear();
}

Conversation::Event Conversation::classify(const InputEvent& input) const
{
    switch (input.kind) {
    case InputEvent::Kind::keys:
        return Event::keys;
    case InputEvent::Kind::attributes:
        return Event::attributes;
    case InputEvent::Kind::cursor_report:
    case InputEvent::Kind::extended_report:
        break;
    }
    const bool extended = input.kind == InputEvent::Kind::extended_report;
    if (has_zero(input.at) && counting_ == Counting::from_one)
        return Event::stray;
    if ((repeat_ && input.at == *repeat_) || (phase_ == Phase::candidate && asked_both_ && input.at == held_))
        return Event::repeat;
    if (extended)
        return Event::report;
    // Where the DEC form alone is asked, a CPR is no answer: a key's, or
    // another program's.
    if (extended_ == Support::yes)
        return sent_by_a_key(input.at) ? Event::keys : Event::stray;
    return sent_by_a_key(input.at) ? Event::look_alike : Event::report;
}

void Conversation::keep_report(Position report)
{
    kept_ += cpr_bytes(report);
}

void Conversation::take_answer(Position report, bool extended)
{
    answer_ = report;
    if (extended)
        extended_ = Support::yes;
    else if (extended_ == Support::unknown)
        extended_ = Support::no;
    if (asked_both_)
        repeat_ = report;
    // Terminals answer in order: the device attributes owed to earlier
    // questions are not coming.
    attributes_owed_ = std::min(attributes_owed_, asked_attributes_ ? 1 : 0);
    if (has_zero(report) && counting_ == Counting::unknown)
        counting_ = Counting::from_zero;
}

void Conversation::handle(Event event, const InputEvent& input)
{
    const bool extended = input.kind == InputEvent::Kind::extended_report;
    const Transition step = transition(phase_, event);
    switch (step.action) {
    case Action::keep:
        if (input.kind == InputEvent::Kind::keys)
            kept_ += input.keys;
        else
            keep_report(input.at);
        break;
    case Action::drop:
    case Action::none:
        break;
    case Action::hold:
        held_ = input.at;
        break;
    case Action::defer:
        held_keys_ += input.keys;
        break;
    case Action::key_then_hold:
        keep_report(held_);
        kept_ += std::exchange(held_keys_, {});
        held_ = input.at;
        break;
    case Action::key_then_answer:
        keep_report(held_);
        kept_ += std::exchange(held_keys_, {});
        take_answer(input.at, extended);
        break;
    case Action::answer:
        take_answer(input.at, extended);
        break;
    case Action::held_answer:
    case Action::held_answer_and_count:
        take_answer(held_, false);
        kept_ += std::exchange(held_keys_, {});
        if (step.action == Action::held_answer)
            break;
        [[fallthrough]];
    case Action::count:
        if (attributes_owed_ > 0) {
            attributes_ = Support::yes;
            // Terminals answer in order: with the last question's answered,
            // nothing else is coming.
            if (--attributes_owed_ == 0)
                repeat_.reset();
        }
        break;
    case Action::count_early:
        if (attributes_owed_ > 1) {
            --attributes_owed_;
        } else if (attributes_owed_ == 1) {
            early_attributes_ = true;
        }
        if (attributes_owed_ > 0)
            attributes_ = Support::yes;
        break;
    case Action::late_answer:
        if (asked_both_)
            repeat_ = input.at;
        break;
    case Action::give_up:
        answers_ = false;
        break;
    case Action::expire:
        if (attributes_owed_ > 0 && attributes_ == Support::unknown)
            attributes_ = Support::no;
        attributes_owed_ = 0;
        repeat_.reset();
        break;
    }
    if (event == Event::repeat)
        repeat_.reset();
    phase_ = step.next;
}

void Conversation::drop_late_answers(std::string& input)
{
    feed(input);
    // A reply cut at the end of this input is completed by the next.
    if (!reader_.holds_reply_start()) {
        reader_.end_input(events_);
        handle_events();
    }
    input = take_kept();
}

void Conversation::take_keys(std::string_view input, const LineDiscipline& discipline)
{
    feed(input);
    typed_.add_typed(take_kept(), discipline);
}

void Conversation::await_owed(const LineDiscipline& discipline)
{
    if (answer_owed())
        read_until(owed_until_, discipline, [&] { return !answer_owed(); });
}

void Conversation::end_run(const LineDiscipline& discipline)
{
    await_owed(discipline);
    if (answer_owed())
        handle(Event::bound, {});
    reader_.end_input(events_);
    handle_events();
    typed_.add_typed(take_kept(), discipline);
}

} // namespace dos::console
