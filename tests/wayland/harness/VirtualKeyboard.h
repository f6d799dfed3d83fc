#pragma once
// Keys by keysym name through the compositor's virtual-keyboard protocol (wtype). Each call is a
// keyboard of its own that appears, types and goes: a hot-plugged device, as a user's is.

#include "harness/Deadline.h"
#include "harness/SwayCompositor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayland_test {

class VirtualKeyboard {
public:
    explicit VirtualKeyboard(const SwayCompositor& compositor);

    // Presses and releases each key in turn ("Escape", "space").
    testing::AssertionResult Type(const std::vector<std::string>& keysyms);
    testing::AssertionResult Tap(const std::string& keysym) { return Type({ keysym }); }
    // Presses the key, keeps it down for the period, then lets it go.
    testing::AssertionResult Hold(const std::string& keysym, window_test::milliseconds period);
    // A keyboard that is there for the period and types nothing.
    testing::AssertionResult Idle(window_test::milliseconds period);

    // Runs wtype with these arguments and waits until it ends.
    testing::AssertionResult Run(const std::vector<std::string>& arguments);

private:
    std::vector<std::string> environment_;
};

} // namespace wayland_test
