#pragma once
// The usual set-up of a real-window test: a private Xvfb of a given size, the test's own X
// connection to it, and the program running on it.

#include "harness/ProgramUnderTest.h"
#include "harness/XClient.h"
#include "harness/XvfbServer.h"

#include <functional>
#include <string_view>

namespace window_test {

// Polls the screen until check passes; fails at once, saying how, if the program ends first.
testing::AssertionResult WaitForScreenOf(
    ProgramUnderTest& program, XClient& client, const ScreenCheck& check, milliseconds timeout = patience);
// Passes if, all through period, the program runs and every capture passes check.
testing::AssertionResult KeepsScreenOf(
    ProgramUnderTest& program, XClient& client, const ScreenCheck& check, milliseconds period = quietPeriod);
// The same for any server's read-back: `capture` reads the screen, `what` names it in a failure.
testing::AssertionResult KeepsScreenOf(ProgramUnderTest& program, const std::function<ScreenImage()>& capture,
    const ScreenCheck& check, milliseconds period = quietPeriod, std::string_view what = "the screen");

class ProgramOnScreen {
public:
    explicit ProgramOnScreen(ScreenSize size, const std::vector<std::string>& arguments = {});

    // Polls the screen until check passes; fails at once, saying how, if the program ends first.
    testing::AssertionResult WaitForScreen(const ScreenCheck& check, milliseconds timeout = patience);

    // Passes if, all through period, the program runs and every capture passes check. Seeing that
    // an input changed nothing needs such a watch; keep it short, it is no timing requirement.
    testing::AssertionResult KeepsScreen(const ScreenCheck& check, milliseconds period = quietPeriod);

    // Declared in the order they start; they stop in reverse, the program first.
    XvfbServer server;
    XClient client;
    ProgramUnderTest program;
};

} // namespace window_test
