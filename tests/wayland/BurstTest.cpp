// Floods of keys, as from a stuck device or a macro pad: ten thousand presses in floods of a
// thousand, each as fast as the compositor takes them. The program takes them all, none lost:
// after each flood the screen settles on the one the count of presses says, and at the end
// Escape still ends it with status 0. (The end-to-end bench sends 100,000 at once, where a
// loaded machine can have sway drop even a bare client.)

#include "harness/ExpectedScreens.h"
#include "harness/KeyboardDevice.h"
#include "harness/Layouts.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

using namespace wayland_test;
using namespace window_test;

namespace {

// While the program still works through a flood the screen passes through the last one every
// sixth key: settled means shown and kept.
testing::AssertionResult SettlesOn(ProgramOnSway& run, const ScreenCheck& check)
{
    const Deadline deadline { patience };
    testing::AssertionResult settled = testing::AssertionFailure();
    while (!(settled = run.WaitForScreen(0, check)) || !(settled = run.KeepsScreen(0, check))) {
        if (auto running = run.program->IsRunning(); !running || deadline.Passed())
            return running ? settled : running;
    }
    return settled;
}

} // namespace

TEST(BurstTest, TakesEveryKeyOfAFloodAndSettlesOnTheScreenItsCountSays)
{
    ProgramOnSway run(scale1Even.setup);
    const ScreenSize device = scale1Even.Working().mode;
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));

    // In floods of 1,000 presses, each sent as fast as sway takes them. A client that stops
    // reading for long enough to let sway's side of the socket fill is dropped; 1,000 presses
    // leave room for a client that is merely slowed down by a loaded machine, and each flood
    // waits for the program to have shown the last before the next starts.
    KeyboardDevice flood(run.sway.SocketPath());
    // Its first key brings its keymap to the program; the floods come once that is in use.
    flood.Press(KEY_SPACE);
    flood.Release(KEY_SPACE);
    long presses = 1;
    ASSERT_TRUE(run.WaitForScreen(0, ScreenAfter(presses, device)));
    for (long flooded = 0; flooded < 10; ++flooded) {
        const long count = 1'000;
        for (long i = 0; i < count; ++i) {
            flood.Press(KEY_SPACE);
            flood.Release(KEY_SPACE);
        }
        presses += count;
        ASSERT_TRUE(SettlesOn(run, ScreenAfter(presses, device))) << "after " << presses << " presses";
    }
    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program->Stderr(), "");
}
