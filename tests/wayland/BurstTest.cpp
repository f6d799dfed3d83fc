// A flood of keys, as from a key held down by a stuck device or a macro pad: far more presses
// than sway keeps unread for a client before it drops it (a few thousand). The program takes
// them all, none lost: the screen settles on the one the count of presses says, and Escape
// still ends it with status 0.

#include "harness/ExpectedScreens.h"
#include "harness/KeyboardDevice.h"
#include "harness/Layouts.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

using namespace wayland_test;
using namespace window_test;

TEST(BurstTest, TakesEveryKeyOfAFloodAndSettlesOnTheScreenItsCountSays)
{
    ProgramOnSway run(scale1Even.setup);
    const ScreenSize device = scale1Even.Working().mode;
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));

    // Sent as fast as sway takes them, from a keyboard that stays plugged in.
    constexpr long presses = 10'003;
    KeyboardDevice flood(run.sway.SocketPath());
    for (long i = 0; i < presses; ++i) {
        flood.Press(KEY_SPACE);
        flood.Release(KEY_SPACE);
    }

    // While it still works through them the screen passes through the last one every sixth key:
    // settled means shown and kept.
    const ScreenCheck last = ScreenAfter(presses, device);
    const Deadline deadline { patience };
    testing::AssertionResult settled = testing::AssertionFailure();
    while (!(settled = run.WaitForScreen(0, last)) || !(settled = run.KeepsScreen(0, last))) {
        ASSERT_TRUE(run.program->IsRunning());
        ASSERT_FALSE(deadline.Passed()) << settled.message();
    }
    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program->Stderr(), "");
}
