#pragma once
// The program in a private KWin beside KWin's touch screen (fake input), as a Wayland client or
// through KWin's Xwayland: fingers put down, moved and lifted in logical units, and the screens
// the program shows after them read back in device pixels by KWin's screenshot.

#include "harness/KwinCompositor.h"
#include "harness/ProgramOnScreen.h"
#include "harness/ProgramUnderTest.h"

#include <gtest/gtest.h>

namespace wayland_test {

enum class KwinClient { wayland, x11 };

class ProgramOnKwinTouch {
public:
    ProgramOnKwinTouch(window_test::ScreenSize logical, const std::string& scale, window_test::ScreenSize device,
        KwinClient client = KwinClient::wayland);

    // "down" or "motion" of finger `id` to (x, y), in logical units; passes once KWin has it.
    testing::AssertionResult Touch(const char* verb, int id, double x, double y);
    testing::AssertionResult Up(int id);

    // Polls until the screen after `advances` shows; fails at once if the program ends first.
    testing::AssertionResult WaitForScreen(long advances);
    // Passes if the screen after `advances` stays all through the period, the program running.
    testing::AssertionResult KeepsScreen(long advances, window_test::milliseconds period = window_test::quietPeriod);

    // Declared in the order they start; they stop in reverse, the program first.
    KwinCompositor kwin;
    testing::AssertionResult touchScreen; // before the program starts, so that its seat has one
    window_test::ProgramUnderTest program;

private:
    window_test::ScreenSize device_;
};

} // namespace wayland_test
