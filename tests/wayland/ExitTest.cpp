// Escape, or a right-button press on the window, ends the program at once: red is the first
// screen, no click is needed first, and the press ends it without waiting for the release. The
// compositor closing the window (found by its app_id, the desktop entry's ID, and its title
// "Form1") and SIGINT, SIGTERM and SIGHUP end it the same way, with status 0 and nothing printed.
// The pointer stays hidden however it moves over the window, and comes back when the window goes.
// Every exit of a layout runs in the one compositor, one start of the program after another.

#include "harness/Layouts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

using namespace wayland_test;
using namespace window_test;

namespace {

struct ExitInput {
    const char* name;
    testing::AssertionResult (*send)(ProgramOnSway&);
    bool leavesRightButtonDown = false;
};

testing::AssertionResult Signal(ProgramOnSway& run, int signal)
{
    if (kill(run.program->Pid(), signal) != 0)
        return testing::AssertionFailure() << "kill: " << std::strerror(errno);
    return testing::AssertionSuccess();
}

const ExitInput exitInputs[] = {
    { "right press", [](ProgramOnSway& run) { return run.pointer.Press(3); }, true },
    { "Escape", [](ProgramOnSway& run) { return run.keyboard.Tap("Escape"); } },
    // sway's kill asks the window to close, as a desktop's close button or Alt+F4 does. Its criteria
    // find the window by what the desktop knows it as; none found is a failure.
    { "close request",
        [](ProgramOnSway& run) {
            return run.sway.Command(std::string("[app_id=\"^") + DISPLAYTEST_APP_ID + "$\" title=\"^Form1$\"] kill");
        } },
    { "SIGINT", [](ProgramOnSway& run) { return Signal(run, SIGINT); } },
    { "SIGTERM", [](ProgramOnSway& run) { return Signal(run, SIGTERM); } },
    { "SIGHUP", [](ProgramOnSway& run) { return Signal(run, SIGHUP); } },
};

// Passes if the output shows the bare desktop and a pointer drawn at device spot (x, y): the
// pixels that are not the desktop lie right of and below it, within a large cursor's reach.
testing::AssertionResult ShowsPointerAt(const ScreenImage& image, int x, int y)
{
    constexpr int reach = 128;
    int left = image.Width(), top = image.Height(), right = -1, bottom = -1;
    for (int row = 0; row < image.Height(); ++row) {
        for (int column = 0; column < image.Width(); ++column) {
            if (image.At(column, row) == desktopColour)
                continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    if (right < 0)
        return testing::AssertionFailure() << "no pointer is shown: every pixel is the desktop's";
    if (left < x - reach / 4 || top < y - reach / 4 || right > x + reach || bottom > y + reach)
        return testing::AssertionFailure()
            << "pixels other than the desktop's lie within (" << left << ", " << top << ")-(" << right << ", " << bottom
            << "), not just at the pointer at (" << x << ", " << y << ")" << SaveForInspection(image);
    return testing::AssertionSuccess();
}

class ExitTest : public testing::TestWithParam<Layout> { };

INSTANTIATE_TEST_SUITE_P(Layouts, ExitTest, testing::ValuesIn(exitLayouts), LayoutName);

} // namespace

TEST_P(ExitTest, EndsAtOnceAndGivesThePointerBack)
{
    const Layout& layout = GetParam();
    ProgramOnSway run(layout.setup, StartProgram::later);
    const std::size_t working = layout.setup.workingOutput;
    const OutputSetup& output = layout.Working();
    const ScreenSize logical = output.LogicalSize();
    const double scale = std::stod(output.scale);

    for (const ExitInput& exit : exitInputs) {
        SCOPED_TRACE(exit.name);
        run.Start();
        // The pointer is over the window from the start, so a pixel of it would show in the red.
        ASSERT_TRUE(run.WaitForScreen(working, Solid(red)));
        ASSERT_TRUE(run.PointAt(working, logical.width / 4, logical.height - 1));
        ASSERT_TRUE(run.PointAt(working, logical.width - 1, 0));
        const int spotX = logical.width / 3, spotY = logical.height / 3;
        ASSERT_TRUE(run.PointAt(working, spotX, spotY));
        EXPECT_TRUE(run.KeepsScreen(working, Solid(red))) << "the pointer showed as it moved over the window";

        ASSERT_TRUE(exit.send(run));
        EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
        EXPECT_EQ(run.program->Stderr(), "");
        EXPECT_EQ(run.program->Stdout(), "");
        const int deviceX = static_cast<int>(spotX * scale), deviceY = static_cast<int>(spotY * scale);
        ScreenImage shown;
        EXPECT_TRUE(WaitUntil([&] {
            return static_cast<bool>(
                ShowsPointerAt(shown = run.capture.Capture(OutputName(working), true), deviceX, deviceY));
        })) << ShowsPointerAt(shown, deviceX, deviceY).message();
        if (exit.leavesRightButtonDown) {
            ASSERT_TRUE(run.pointer.Release(3));
        }
    }
}
