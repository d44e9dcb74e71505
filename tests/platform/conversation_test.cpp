#include "conversation.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

} // namespace
} // namespace dos::console
