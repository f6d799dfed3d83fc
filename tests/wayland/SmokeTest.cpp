#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnSway.h"

using namespace wayland_test;
using namespace window_test;

TEST(Smoke, Red)
{
    ProgramOnSway run;
    ASSERT_TRUE(run.WaitForScreen(0, Solid(kRed)));
    ASSERT_TRUE(run.keyboard.Tap("space"));
    ASSERT_TRUE(run.WaitForScreen(0, Solid(kGreen)));
    ASSERT_TRUE(run.pointer.Click());
    ASSERT_TRUE(run.WaitForScreen(0, Solid(kBlue)));
    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
}
