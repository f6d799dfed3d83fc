#pragma once
// The usual set-up of a Wayland test: a private headless sway with the given outputs, the test's
// own capture client and virtual keyboard, and the program running there as a user would start it.

#include "harness/OutputCapture.h"
#include "harness/ProgramOnScreen.h"
#include "harness/ProgramUnderTest.h"
#include "harness/ScreenImage.h"
#include "harness/SwayCompositor.h"
#include "harness/VirtualKeyboard.h"
#include "harness/VirtualPointer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wayland_test {

using window_test::milliseconds;
using window_test::quietPeriod;
using window_test::ScreenCheck;

struct SessionSetup {
    std::vector<OutputSetup> outputs { { { 1280, 800 } } };
    std::size_t workingOutput = 0;        // where the focus and the pointer are when the program starts
    std::optional<std::string> display;   // DISPLAY as well, as a Wayland session with XWayland sets it
    bool waylandDisplaySet = true;        // false: no WAYLAND_DISPLAY, the compositor at its default socket
    std::vector<std::string> environment; // more "NAME=value" entries for the program, e.g. WAYLAND_DEBUG
};

// The environment a Wayland session gives its programs, for this compositor alone.
[[nodiscard]] std::vector<std::string> SessionEnvironment(const SwayCompositor& compositor, const SessionSetup& setup);

enum class StartProgram { now, later };

class ProgramOnSway {
public:
    // Readies the session, and starts the program in it unless asked to wait for Start().
    explicit ProgramOnSway(const SessionSetup& setup = {}, StartProgram start = StartProgram::now);

    // Starts the program (again) as a user would, with the focus and the pointer on the working
    // output; the one before must have ended.
    void Start();

    // Polls the output until check passes; fails at once, saying how, if the program ends first.
    testing::AssertionResult WaitForScreen(
        std::size_t output, const ScreenCheck& check, milliseconds timeout = window_test::patience);
    // Passes if, all through period, the program runs and every capture of the output passes check.
    testing::AssertionResult KeepsScreen(
        std::size_t output, const ScreenCheck& check, milliseconds period = quietPeriod);

    // Moves the pointer to a spot of an output, in its logical units.
    testing::AssertionResult PointAt(std::size_t output, int logicalX, int logicalY);

    // Declared in the order they start; they stop in reverse, the program first.
    SwayCompositor sway;
    OutputCapture capture;
    VirtualKeyboard keyboard;
    VirtualPointer pointer;
    std::unique_ptr<window_test::ProgramUnderTest> program;

private:
    SessionSetup setup_;
};

// Waits until every output has the device size its setup gives and shows the bare desktop.
testing::AssertionResult WaitForOutputs(SwayCompositor& compositor, OutputCapture& capture);

} // namespace wayland_test
