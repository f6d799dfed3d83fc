// A finger on a touch screen reaches the X11 host through XInput 2.2: KWin's touch screen (fake
// input) seen through its Xwayland, whose seat has a direct touch device. A tap advances, a drag
// or a second finger does nothing, and a finger held still ends the program with status 0 while
// it is still down. (Xvfb has no touch device, and XTest makes none.)

#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnKwinTouch.h"

#include <gtest/gtest.h>

using namespace wayland_test;
using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 800, 600 };

class XwaylandTouchTest : public testing::Test, protected ProgramOnKwinTouch {
protected:
    XwaylandTouchTest()
        : ProgramOnKwinTouch(screenSize, "1", screenSize, KwinClient::x11)
    {
        EXPECT_TRUE(touchScreen);
    }
};

} // namespace

TEST_F(XwaylandTouchTest, ATapAdvancesADragDoesNothingAHoldEnds)
{
    const double x = screenSize.width / 2.0;
    const double y = screenSize.height / 2.0;
    ASSERT_TRUE(WaitForScreen(0));

    ASSERT_TRUE(Touch("down", 1, x, y));
    ASSERT_TRUE(Up(1));
    ASSERT_TRUE(WaitForScreen(1)) << "after a tap";

    ASSERT_TRUE(Touch("down", 2, x, y));
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE(Touch("motion", 2, x + step * screenSize.width / 25.0, y));
    ASSERT_TRUE(Up(2));
    ASSERT_TRUE(Touch("down", 3, x, y));
    ASSERT_TRUE(Touch("down", 4, x + screenSize.width / 4.0, y));
    ASSERT_TRUE(Up(4));
    ASSERT_TRUE(Up(3));
    ASSERT_TRUE(KeepsScreen(1)) << "after a drag and a two-finger tap";
    ASSERT_TRUE(Touch("down", 5, x, y));
    ASSERT_TRUE(Up(5));
    ASSERT_TRUE(WaitForScreen(2)) << "after a tap that followed them";

    // Held still: the program ends while the finger is down.
    ASSERT_TRUE(Touch("down", 6, x, y));
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    EXPECT_TRUE(Up(6));
    EXPECT_EQ(program.Stderr(), "");
}
