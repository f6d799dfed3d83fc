#pragma once
// swayidle on a compositor (sway or KWin: both tell idle clients when the seat goes idle), with one
// idle timeout whose command writes a line to a file of the test's each time it fires. Headless
// compositors cannot blank or power off an output, so the timeout firing is what shows the
// desktop went idle.

#include "harness/ChildProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace wayland_test {

class IdleWatch {
public:
    // Starts swayidle as the test user on the compositor at runtimeDir/waylandDisplay, with an
    // idle timeout of `seconds` (swayidle counts in whole seconds).
    IdleWatch(const std::string& runtimeDir, const std::string& waylandDisplay, int seconds);
    ~IdleWatch(); // stops it by its pid
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;

    // How often the timeout has fired so far.
    [[nodiscard]] int Fired() const;
    // Waits until it has fired `times` times; fails, with swayidle's log, if it has not within timeout.
    testing::AssertionResult WaitUntilFired(int times, window_test::milliseconds timeout = window_test::patience);
    [[nodiscard]] window_test::Clock::time_point Started() const { return started_; }

private:
    std::string marker_;
    window_test::CaptureFile log_ { "swayidle-log" };
    window_test::Clock::time_point started_;
    std::unique_ptr<window_test::ChildProcess> process_;
};

} // namespace wayland_test
