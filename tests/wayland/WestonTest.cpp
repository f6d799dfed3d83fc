// Under Weston (its X11 back end, drawing with pixman) the program starts full-screen over
// Weston's panel, red first, and steps through the ring by Space and by click twice round, every
// device pixel of the output exact at whole scales; Escape ends it with status 0 and it prints
// nothing. Weston's output is an X window, so the pixels are the X server's.

#include "harness/ExpectedScreens.h"
#include "harness/ProgramUnderTest.h"
#include "harness/TestUser.h"
#include "harness/WestonCompositor.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace wayland_test;
using namespace window_test;

namespace {

struct WestonCase {
    const char* name;
    ScreenSize device;
    int scale;
    friend void PrintTo(const WestonCase& c, std::ostream* out) { *out << c.name; }
};

const WestonCase westonCases[] = {
    { "Scale1Even", { 1280, 800 }, 1 },
    { "Scale1Odd", { 1023, 767 }, 1 },
    // The circle's radius is half the shorter side, 384.5 here, rounded half to even: 384.
    { "Scale1HalfRadius", { 1025, 769 }, 1 },
    { "Scale2", { 2560, 1600 }, 2 },
};

class WestonTest : public testing::TestWithParam<WestonCase> { };

INSTANTIATE_TEST_SUITE_P(Outputs, WestonTest, testing::ValuesIn(westonCases),
    [](const testing::TestParamInfo<WestonCase>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(WestonTest, StepsTwiceRoundTheRingExactOnEveryDevicePixel)
{
    const WestonCase& c = GetParam();
    WestonCompositor weston(c.device, c.scale);
    ProgramUnderTest program(AsTestUser({}), weston.SessionEnvironment());
    const auto running = [&] { return program.IsRunning(); };

    ASSERT_TRUE(weston.X().WaitForScreen(ScreenAfter(0, c.device), patience, running)) << "at start; " << weston.Log();
    for (long advances = 1; advances <= 2L * model::ringLength; ++advances) {
        if (advances % 2 == 1)
            weston.X().TapKey(XK_space);
        else
            weston.X().ClickButton(1);
        ASSERT_TRUE(weston.X().WaitForScreen(ScreenAfter(advances, c.device), patience, running))
            << "after " << advances << " advances";
    }
    weston.X().TapKey(XK_Escape);
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(program.Stderr(), "");
    EXPECT_EQ(program.Stdout(), "");
}
