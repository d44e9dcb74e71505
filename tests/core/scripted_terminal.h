// A terminal for the conversation about the cursor on a clock of its own:
// bytes arrive at chosen times, some of them in answer to what it is sent.
// The unit tests and the fuzzer script it alike.
#pragma once

#include "conversation.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos::console {

// Bytes that arrive `at` milliseconds on the terminal's clock.
struct Arrival {
    long long at;
    std::string bytes;
};

class ScriptedTerminal final : public TerminalLink {
public:
    // Told what the terminal is sent, with the number of cursor questions
    // sent before it; it may then schedule arrivals.
    using Responder = std::function<void(ScriptedTerminal&, std::string_view sent, int earlier_questions)>;

    explicit ScriptedTerminal(Responder responder = {}) : responder_(std::move(responder)) {}

    std::error_code send(std::string_view bytes) override
    {
        const int earlier = questions_;
        if (bytes.find("6n") != std::string_view::npos) {
            ++questions_;
            asked_at_.push_back(now_);
        }
        if (responder_)
            responder_(*this, bytes, earlier);
        return {};
    }

    Outcome<std::string> receive(long long until, std::size_t most) override
    {
        if (arrivals_.empty() && hung_up_)
            return {{}, Failure::hung_up};
        if (arrivals_.empty() || arrivals_.front().at > until) {
            now_ = std::max(now_, until);
            return {{}, Failure::timed_out};
        }
        Arrival& next = arrivals_.front();
        now_ = std::max(now_, next.at);
        std::string bytes = next.bytes.substr(0, most);
        next.bytes.erase(0, bytes.size());
        if (next.bytes.empty())
            arrivals_.erase(arrivals_.begin());
        return {std::move(bytes), {}};
    }

    long long now() override { return now_; }

    // Bytes that arrive at `at`, after everything that arrives by then.
    void arrive(long long at, std::string bytes)
    {
        if (bytes.empty())
            return;
        at = std::max(at, now_);
        const auto later = std::find_if(arrivals_.begin(), arrivals_.end(), [&](const Arrival& a) { return a.at > at; });
        arrivals_.insert(later, {at, std::move(bytes)});
    }
    void pass(long long time) { now_ += time; }
    // From now on, a read that finds nothing finds the terminal gone.
    void hang_up() { hung_up_ = true; }

    // Everything that has arrived by now, in one read, as a line read would
    // get it.
    std::string take_arrived()
    {
        std::string bytes;
        while (!arrivals_.empty() && arrivals_.front().at <= now_) {
            bytes += arrivals_.front().bytes;
            arrivals_.erase(arrivals_.begin());
        }
        return bytes;
    }
    bool quiet() const { return arrivals_.empty(); }

    int questions() const { return questions_; }
    const std::vector<long long>& asked_at() const { return asked_at_; }

private:
    Responder responder_;
    std::vector<Arrival> arrivals_;
    std::vector<long long> asked_at_;
    long long now_ = 0;
    int questions_ = 0;
    bool hung_up_ = false;
};

} // namespace dos::console
