// On every output layout the program starts full-screen on the output the user works on, red
// first, and steps through the ring by Space and by click with every device pixel of that
// output exact: solid screens with no row or column left uncovered, the pattern one device
// pixel wide with its frame on the outermost pixels. The keyboard focus is its own from the
// start, so Space and Escape work before any click; the other outputs keep the desktop. A normal
// run prints nothing.

#include "harness/ExpectedScreens.h"
#include "harness/Layouts.h"

#include <gtest/gtest.h>

using namespace wayland_test;
using namespace window_test;

namespace {

class RingTest : public testing::TestWithParam<Layout> { };

INSTANTIATE_TEST_SUITE_P(Layouts, RingTest, testing::ValuesIn(layouts), LayoutName);

} // namespace

TEST_P(RingTest, StepsThroughEveryScreenExactOnEveryDevicePixel)
{
    const Layout& layout = GetParam();
    ProgramOnSway run(layout.setup);
    const std::size_t working = layout.setup.workingOutput;
    const ScreenSize device = layout.Working().mode;
    ASSERT_TRUE(run.WaitForScreen(working, ScreenAfter(0, device)));

    // Space before any click; then clicks and Space in turn, once round the ring and back to red.
    for (long advances = 1; advances <= model::ringLength + 1; ++advances) {
        if (advances % 2 == 1)
            ASSERT_TRUE(run.keyboard.Tap("space"));
        else
            ASSERT_TRUE(run.pointer.Click());
        ASSERT_TRUE(run.WaitForScreen(working, ScreenAfter(advances, device))) << "after " << advances << " advances";
    }
    for (std::size_t other = 0; other < layout.setup.outputs.size(); ++other) {
        if (other != working) {
            EXPECT_TRUE(IsSolid(run.capture.Capture(OutputName(other)), desktopColour)) << "on " << OutputName(other);
        }
    }

    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program->Stderr(), "");
    EXPECT_EQ(run.program->Stdout(), "");
}
