// Floods of keys, as from a stuck device or a macro pad: ten thousand presses in floods of a
// thousand, each as fast as the compositor takes them. The program takes them all, none lost:
// after each flood the screen settles on the one the count of presses says, and at the end
// Escape still ends it with status 0. (The end-to-end bench sends 100,000 at once, where a
// loaded machine can have sway drop even a bare client.) The same floods again while the thread
// that reads the program's socket is held stopped, as a loaded machine can keep any thread off the
// processor: sway drops a client whose side of the socket stays full (a few hundred keys, each
// written on its own), so the program must read it whenever any of its threads runs.

#include "harness/ExpectedScreens.h"
#include "harness/KeyboardDevice.h"
#include "harness/Layouts.h"
#include "harness/StoppedThread.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <memory>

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

// Floods of presses, each sent as fast as sway takes them, each waited on until the program shows
// the screen its count says. `stopReader` holds the program's socket reader stopped from the first
// flood on.
void FloodsSettle(long floods, long count, bool stopReader)
{
    ProgramOnSway run(scale1Even.setup);
    const ScreenSize device = scale1Even.Working().mode;
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));

    KeyboardDevice flood(run.sway.SocketPath());
    // Its first key brings its keymap to the program; the floods come once that is in use.
    flood.Press(KEY_SPACE);
    flood.Release(KEY_SPACE);
    long presses = 1;
    ASSERT_TRUE(run.WaitForScreen(0, ScreenAfter(presses, device)));
    std::unique_ptr<StoppedThread> stopped;
    if (stopReader)
        stopped = std::make_unique<StoppedThread>(run.program->Pid(), "wayland-reader");
    for (long flooded = 0; flooded < floods; ++flooded) {
        for (long i = 0; i < count; ++i) {
            flood.Press(KEY_SPACE);
            flood.Release(KEY_SPACE);
        }
        presses += count;
        ASSERT_TRUE(SettlesOn(run, ScreenAfter(presses, device))) << "after " << presses << " presses";
    }
    stopped.reset();
    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program->Stderr(), "");
}

} // namespace

// A client that stops reading for long enough to let sway's side of the socket fill is dropped;
// 1,000 presses leave room for a client that is merely slowed down by a loaded machine.
TEST(BurstTest, TakesEveryKeyOfAFloodAndSettlesOnTheScreenItsCountSays) { FloodsSettle(10, 1'000, false); }

// Floods of 100 presses fit in sway's side of the socket even written key by key (it holds about
// 270 of sway's writes), so that what is tried is only whether the program reads its input with
// that thread stopped, not how fast it reads.
TEST(BurstTest, TakesEveryKeyOfAFloodWhileItsSocketReaderIsStopped) { FloodsSettle(5, 100, true); }
