#pragma once
// Keys by keysym name through the compositor's virtual-keyboard protocol (wtype). Each call is a
// keyboard of its own that appears, types and goes, beside one that stays plugged in all along, as
// a desktop's own keyboard does.

#include "harness/ChildProcess.h"
#include "harness/Deadline.h"
#include "harness/SwayCompositor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace wayland_test {

class VirtualKeyboard {
public:
    // Plugs in the keyboard that stays. Throws std::runtime_error if it cannot.
    explicit VirtualKeyboard(SwayCompositor& compositor);
    ~VirtualKeyboard(); // unplugs it
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    // Presses and releases each key in turn ("Escape", "space").
    testing::AssertionResult Type(const std::vector<std::string>& keysyms);
    testing::AssertionResult Tap(const std::string& keysym) { return Type({ keysym }); }
    // Presses the key, keeps it down for the period, then lets it go.
    testing::AssertionResult Hold(const std::string& keysym, window_test::milliseconds period);
    // A keyboard that is there for the period and types nothing.
    testing::AssertionResult Idle(window_test::milliseconds period);
    // The same, but returns at once: the keyboard goes by itself while the test goes on.
    [[nodiscard]] std::unique_ptr<window_test::ChildProcess> IdleMeanwhile(window_test::milliseconds period);

    // A keyboard that presses the key, keeps it down for the period and lets it go, while the test
    // goes on; WaitUntilHeld tells when the compositor has taken the press.
    [[nodiscard]] std::unique_ptr<window_test::ChildProcess> HoldMeanwhile(
        const std::string& keysym, window_test::milliseconds period);
    testing::AssertionResult WaitUntilHeld(window_test::ChildProcess& holding);

    // Unplugs the keyboard that stays, or plugs it in again; each returns once sway has seen it.
    // While it is out, the seat has a keyboard only while a call here runs.
    testing::AssertionResult Unplug();
    testing::AssertionResult PlugIn();

    // Runs wtype with these arguments and waits until it ends.
    testing::AssertionResult Run(const std::vector<std::string>& arguments);

private:
    [[nodiscard]] window_test::ChildSetup Wtype(const std::vector<std::string>& arguments, int outputFd) const;

    SwayCompositor& compositor_;
    std::vector<std::string> environment_;
    window_test::CaptureFile stayingOutput_ { "staying-keyboard-output" };
    std::unique_ptr<window_test::ChildProcess> staying_;
};

} // namespace wayland_test
