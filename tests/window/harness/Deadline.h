#pragma once
// Deadlines only stop a hang from stalling the suite; no test asserts how long anything took.

#include <chrono>
#include <functional>

namespace window_test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long to wait for the X server or the program before calling it a hang.
inline constexpr milliseconds patience { 10'000 };
// For a program whose display has stopped answering: it ends by itself 5 s after a signal.
inline constexpr milliseconds forcedEndPatience { 30'000 };

// How long the screen is watched to see that an input changed nothing: long enough for a
// running program to have answered an input it was sent. Keep it short: no timing requirement.
inline constexpr milliseconds quietPeriod { 500 };
// How long the screen must stay the same after a burst of input to tell the burst's end: the
// program may still be reading it, and passes through the same screen every sixth advance.
inline constexpr milliseconds settlePeriod { 1'000 };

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
