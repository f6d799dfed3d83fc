#pragma once
// Deadlines only stop a hang from stalling the suite; no test asserts how long anything took.

#include <chrono>
#include <functional>

namespace window_test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long to wait for the X server or the program before calling it a hang.
inline constexpr milliseconds patience { 10'000 };

class Deadline {
public:
    explicit Deadline(milliseconds timeout)
        : end_(Clock::now() + timeout)
    {
    }
    [[nodiscard]] bool Passed() const { return Clock::now() >= end_; }

private:
    Clock::time_point end_;
};

// One step of a polling loop: short enough that waits end soon after the condition holds.
void PollPause();

// Polls condition until it holds (true) or the timeout passes (false).
[[nodiscard]] bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout = patience);

} // namespace window_test
