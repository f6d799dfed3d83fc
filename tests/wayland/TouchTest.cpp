// A finger on KWin's touch screen (fake input): a tap advances, a drag, a second finger or a
// touch the compositor cancels does nothing, and a finger held still ends the program with
// status 0 while it is still down. The distance a finger may wander is in device pixels: at
// scales 2 and 1.5 a move that stays a tap at scale 1 is farther on the glass, and does nothing.

#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnKwinTouch.h"

#include "runtime/TouchGesture.h"

#include <gtest/gtest.h>

using namespace wayland_test;
using namespace window_test;

namespace {

struct TouchCase {
    const char* name;
    const char* scale;
    ScreenSize logical;
    ScreenSize device;
    friend void PrintTo(const TouchCase& c, std::ostream* out) { *out << c.name; }
};

const TouchCase touchCases[] = {
    { "Scale1", "1", { 1280, 800 }, { 1280, 800 } },
    { "Scale2", "2", { 640, 400 }, { 1280, 800 } },
    { "Scale1_5", "1.5", { 1280, 800 }, { 1920, 1200 } },
};

// A move of this many logical units: within the slop at scale 1, past it at scale 2.
constexpr double wobble = runtime::TouchGesture::slop * 0.75;

class TouchOnKwinTest : public testing::TestWithParam<TouchCase>, protected ProgramOnKwinTouch {
protected:
    TouchOnKwinTest()
        : ProgramOnKwinTouch(GetParam().logical, GetParam().scale, GetParam().device)
    {
        EXPECT_TRUE(touchScreen);
    }
};

INSTANTIATE_TEST_SUITE_P(Scales, TouchOnKwinTest, testing::ValuesIn(touchCases),
    [](const testing::TestParamInfo<TouchCase>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(TouchOnKwinTest, ATapAdvancesADragDoesNothingAHoldEnds)
{
    const TouchCase& c = GetParam();
    const double x = c.logical.width / 2.0;
    const double y = c.logical.height / 2.0;
    ASSERT_TRUE(WaitForScreen(0));

    ASSERT_TRUE(Touch("down", 1, x, y));
    ASSERT_TRUE(Up(1));
    ASSERT_TRUE(WaitForScreen(1)) << "after a tap";

    // The same move in logical units: within the slop in device pixels at scale 1 only.
    ASSERT_TRUE(Touch("down", 2, x, y));
    ASSERT_TRUE(Touch("motion", 2, x + wobble, y));
    ASSERT_TRUE(Up(2));
    const bool withinSlop = wobble * std::stod(c.scale) <= runtime::TouchGesture::slop;
    long advances = withinSlop ? 2 : 1;
    ASSERT_TRUE(withinSlop ? WaitForScreen(advances) : KeepsScreen(advances)) << "after a move of " << wobble;

    // A drag across the screen, and a second finger while one is down: nothing.
    ASSERT_TRUE(Touch("down", 3, x, y));
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE(Touch("motion", 3, x + step * c.logical.width / 25.0, y));
    ASSERT_TRUE(Up(3));
    ASSERT_TRUE(Touch("down", 4, x, y));
    ASSERT_TRUE(Touch("down", 5, x + c.logical.width / 4.0, y));
    ASSERT_TRUE(Up(5));
    ASSERT_TRUE(Up(4));
    ASSERT_TRUE(KeepsScreen(advances)) << "after a drag and a two-finger tap";
    ASSERT_TRUE(Touch("down", 6, x, y));
    ASSERT_TRUE(Up(6));
    ASSERT_TRUE(WaitForScreen(++advances)) << "after a tap that followed them";

    // A touch the compositor cancels is nothing, even one held past the hold time.
    ASSERT_TRUE(Touch("down", 7, x, y));
    ASSERT_TRUE(kwin.Touch("cancel"));
    ASSERT_TRUE(Up(7));
    ASSERT_TRUE(Touch("down", 8, x, y));
    ASSERT_TRUE(kwin.Touch("cancel"));
    ASSERT_TRUE(KeepsScreen(advances, 2 * runtime::TouchGesture::holdTime)) << "after cancelled touches";
    ASSERT_TRUE(Up(8));

    // Held still: the program ends while the finger is down.
    ASSERT_TRUE(Touch("down", 9, x, y));
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    EXPECT_TRUE(Up(9));
    EXPECT_EQ(program.Stderr(), "");
}
