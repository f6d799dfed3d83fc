// The compositor going away while the program runs (a crash, a logout) ends it with one line on
// stderr and status 1, on any screen.

#include "harness/ExpectedScreens.h"
#include "harness/Layouts.h"

#include <gtest/gtest.h>

using namespace wayland_test;
using namespace window_test;

TEST(CompositorLossTest, ACompositorThatGoesAwayEndsItWithOneLine)
{
    const ScreenSize device = scale2.Working().mode;
    for (const long advances : { 0, 1, 5 }) {
        SCOPED_TRACE(testing::Message() << "after " << advances << " advances");
        ProgramOnSway run(scale2.setup);
        ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));
        for (long i = 0; i < advances; ++i)
            ASSERT_TRUE(run.keyboard.Tap("space"));
        ASSERT_TRUE(run.WaitForScreen(0, ScreenAfter(advances, device)));
        run.sway.Kill();
        EXPECT_TRUE(run.program->FailsInOneLine());
    }
}
