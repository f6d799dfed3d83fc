// Under Weston (its X11 back end, drawing with pixman) the program starts full-screen over
// Weston's panel, red first, and steps through the ring by Space and by click twice round, every
// device pixel of the output exact at whole scales; Escape ends it with status 0 and it prints
// nothing. Weston's output is an X window, so the pixels are the X server's.

#include "harness/RingOnXvfbCompositor.h"
#include "harness/WestonCompositor.h"
#include "support/ScreenRing.h"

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
    ASSERT_NO_FATAL_FAILURE(ExpectRingThenEscape(weston, c.device, 2L * model::ringLength));
}
