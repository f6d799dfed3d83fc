#include "harness/RingOnXvfbCompositor.h"

#include "harness/ExpectedScreens.h"
#include "harness/ProgramUnderTest.h"
#include "harness/TestUser.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace wayland_test {

using namespace window_test;

void ExpectRingThenEscape(CompositorOnXvfb& compositor, ScreenSize device, long advances)
{
    ProgramUnderTest program(AsTestUser({}), compositor.SessionEnvironment());
    const auto running = [&] { return program.IsRunning(); };
    XClient& x = compositor.X();

    ASSERT_TRUE(x.WaitForScreen(ScreenAfter(0, device), patience, running)) << "at start; " << compositor.Log();
    for (long advance = 1; advance <= advances; ++advance) {
        if (advance % 2 == 1)
            x.TapKey(XK_space);
        else
            x.ClickButton(1);
        ASSERT_TRUE(x.WaitForScreen(ScreenAfter(advance, device), patience, running))
            << "after " << advance << " advances";
    }
    x.TapKey(XK_Escape);
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(program.Stderr(), "");
    EXPECT_EQ(program.Stdout(), "");
}

} // namespace wayland_test
