#include "conversation.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos::console {
namespace {

using newline_test::cases::PrintTo;

// A terminal whose input never pauses: every read finds the same bytes
// waiting, and each read takes a millisecond of the clock. It goes quiet
// after `give_up_after` reads, so that a conversation that waits on the
// flood still ends, late, and the test can tell.
class FloodingTerminal final : public TerminalLink {
public:
    explicit FloodingTerminal(std::string flood) : flood_(std::move(flood)) {}

    bool send(std::string_view bytes) override
    {
        if (!asked_at_ && bytes.find("6n") != std::string_view::npos)
            asked_at_ = now_;
        return true;
    }

    std::string receive(long long until, std::size_t most) override
    {
        if (++reads_ > give_up_after) {
            now_ = std::max(now_, until);
            return {};
        }
        ++now_;
        std::string bytes;
        while (bytes.size() + flood_.size() <= most)
            bytes += flood_;
        return bytes;
    }

    long long now() override { return now_; }

    std::optional<long long> asked_at() const { return asked_at_; }

    static constexpr int give_up_after = 20000;

private:
    std::string flood_;
    long long now_ = 0;
    int reads_ = 0;
    std::optional<long long> asked_at_;
};

struct FloodCase {
    const char* name;
    std::string flood;
};


class FloodBeforeTheQuestion : public testing::TestWithParam<FloodCase> {};

// Input that keeps coming while the program reads what came before its
// question, none of it keys to keep: the question still goes out at once,
// and the ask ends at its deadline, not when the flood stops.
TEST_P(FloodBeforeTheQuestion, DoesNotHoldTheAsk)
{
    FloodingTerminal terminal(GetParam().flood);
    Conversation conversation(terminal);
    conversation.ask(LineDiscipline{});
    ASSERT_TRUE(terminal.asked_at()) << "the question was never sent";
    EXPECT_LE(*terminal.asked_at(), 10) << "the question waited for the flood";
    EXPECT_LE(terminal.now(), *terminal.asked_at() + Conversation::answer_wait + Conversation::grace +
                                  Conversation::attributes_wait + 1);
    EXPECT_LE(conversation.typed().size(), TypedKeys::capacity);
}

INSTANTIATE_TEST_SUITE_P(Floods, FloodBeforeTheQuestion,
                         testing::Values(FloodCase{"ExtendedReports", "\x1b[?3;7R"},
                                         FloodCase{"ExtendedReportsWithPage", "\x1b[?3;7;1R"},
                                         FloodCase{"ZeroRowReports", "\x1b[0;7R"},
                                         FloodCase{"PlainKeys", "x"}),
                         newline_test::cases::by_name);

// A terminal that answers each question at once with the next of its
// replies, and has `waiting` on its input before the first.
class AnsweringTerminal final : public TerminalLink {
public:
    AnsweringTerminal(std::string waiting, std::vector<std::string> replies)
        : input_(std::move(waiting)), replies_(std::move(replies))
    {
    }

    bool send(std::string_view bytes) override
    {
        if (bytes.find("6n") != std::string_view::npos && asked_ < replies_.size())
            input_ += replies_[asked_++];
        return true;
    }

    std::string receive(long long until, std::size_t most) override
    {
        if (input_.empty()) {
            now_ = std::max(now_, until);
            return {};
        }
        std::string bytes = input_.substr(0, most);
        input_.erase(0, bytes.size());
        return bytes;
    }

    long long now() override { return now_; }

private:
    std::string input_;
    std::vector<std::string> replies_;
    std::size_t asked_ = 0;
    long long now_ = 0;
};

struct CountingCase {
    const char* name;
    std::string waiting;
    // The terminal's reply to each question, as dvtm answers: a CPR only,
    // no DECXCPR and no device attributes.
    std::vector<std::string> replies;
    std::vector<Position> answers;
    std::string typed;
    // The longest an ask takes: the short wait for the device attributes
    // after an answer, or the whole wait where the last answer is also
    // what a key sends, and another report may still follow it.
    long long longest_ask = Conversation::attributes_wait;
};

class HowTheTerminalCounts : public testing::TestWithParam<CountingCase> {};

// A report with a 0 tells a terminal that counts from 0, and from then on
// every answer of it is counted on by 1; before, none is. Keys never send a
// 0, so none of them can tell it.
TEST_P(HowTheTerminalCounts, IsToldByAZeroInAnAnswer)
{
    const CountingCase& c = GetParam();
    AnsweringTerminal terminal(c.waiting, c.replies);
    Conversation conversation(terminal);
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        const long long asked = terminal.now();
        EXPECT_EQ(conversation.ask(LineDiscipline{}), c.answers[i]) << "ask " << i + 1;
        EXPECT_LE(terminal.now() - asked, c.longest_ask) << "ask " << i + 1;
    }
    EXPECT_EQ(conversation.typed().take_all(), c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Counting, HowTheTerminalCounts,
    testing::Values(
        CountingCase{"FromZeroAtTheTopLeft", "", {"\x1b[0;0R", "\x1b[4;7R"}, {{1, 1}, {8, 5}}, ""},
        CountingCase{"FromZeroAtTheLeftEdge", "", {"\x1b[29;0R", "\x1b[29;40R"}, {{1, 30}, {41, 30}}, ""},
        CountingCase{"FromZeroToldLater", "", {"\x1b[3;5R", "\x1b[6;0R", "\x1b[9;9R"}, {{5, 3}, {1, 7}, {10, 10}}, ""},
        CountingCase{"FromOne", "", {"\x1b[3;5R", "\x1b[9;9R"}, {{5, 3}, {9, 9}}, ""},
        // Row 2, column 3 counted from 0, and what Shift-F3 sends.
        CountingCase{"FromZeroLookingLikeAKey", "", {"\x1b[0;0R", "\x1b[1;2R"}, {{1, 1}, {3, 2}}, "",
                     Conversation::answer_wait},
        CountingCase{"FromZeroAfterALookAlikeKey", "", {"\x1b[1;2R\x1b[0;4R"}, {{5, 1}}, "\x1b[1;2R"},
        // Another program's answer, waiting before the question, is dropped
        // and tells nothing of this terminal.
        CountingCase{"FromOneAfterAZeroReportWaiting", "\x1b[0;5R", {"\x1b[3;5R"}, {{5, 3}}, ""}),
    newline_test::cases::by_name);

} // namespace
} // namespace dos::console
