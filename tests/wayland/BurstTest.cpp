// Floods of keys, as from a stuck device or a macro pad, in floods of a thousand presses: at the
// fastest a keyboard reports, and as fast as the compositor takes them. The program takes them
// all, none lost: after each flood the screen settles on the one the count of presses says, and
// at the end Escape still ends it with status 0. (The end-to-end bench sends 100,000 at once,
// where a loaded machine can have sway drop even a bare client.) Sway drops a client whose side
// of the socket stays full, so the program reads it whenever any of its threads runs: floods
// again while the thread that reads it is held stopped, as a loaded machine can keep any thread
// off the processor for a while.

#include "harness/ExpectedScreens.h"
#include "harness/KeyboardDevice.h"
#include "harness/KwinCompositor.h"
#include "harness/Layouts.h"
#include "harness/StoppedThread.h"
#include "harness/TestUser.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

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

struct Floods {
    long floods;
    long presses; // in each
    // The time from one press to the next at most, as the fastest keyboards send them (never
    // caught up in a rush after a delay); none: as fast as sway takes them.
    std::optional<std::chrono::microseconds> pressEvery;
    // The program's socket reader held stopped from the first flood on.
    bool stopReader = false;
};

// Floods of presses, each waited on until the program shows the screen its count says.
void FloodsSettle(const Floods& floods)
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
    if (floods.stopReader)
        stopped = std::make_unique<StoppedThread>(run.program->Pid(), "wayland-reader");
    for (long flooded = 0; flooded < floods.floods; ++flooded) {
        auto next = std::chrono::steady_clock::now();
        for (long i = 0; i < floods.presses; ++i) {
            if (floods.pressEvery) {
                std::this_thread::sleep_until(next);
                next = std::max(next + *floods.pressEvery, std::chrono::steady_clock::now());
            }
            flood.Press(KEY_SPACE);
            flood.Release(KEY_SPACE);
        }
        presses += floods.presses;
        ASSERT_TRUE(SettlesOn(run, ScreenAfter(presses, device))) << "after " << presses << " presses";
    }
    stopped.reset();
    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program->Stderr(), "");
}

} // namespace

// At the fastest a keyboard reports (8,000 times a second): a flood no device outruns, and each key
// one write of sway's, so that sway's side of the socket (about 270 such writes) is full after
// some 35 ms that the program does not read.
TEST(BurstTest, TakesEveryKeyOfAFloodAsFastAsAKeyboardGoes)
{
    FloodsSettle({ .floods = 4, .presses = 1'000, .pressEvery = std::chrono::microseconds(250) });
}

// As fast as sway takes them, far faster than any device: sway's side of the socket fills within
// milliseconds of not reading (less where sway writes each key on its own). 1,000 presses leave
// room for a client that is merely slowed down by a loaded machine.
TEST(BurstTest, TakesEveryKeyOfAFloodAsFastAsSwayTakesThem)
{
    FloodsSettle({ .floods = 10, .presses = 1'000, .pressEvery = std::nullopt });
}

// Floods of 100 presses fit in sway's side of the socket even written key by key, so that what is
// tried is only whether the program reads its input with that thread stopped, not how fast.
TEST(BurstTest, TakesEveryKeyOfAFloodWhileItsSocketReaderIsStopped)
{
    FloodsSettle({ .floods = 5, .presses = 100, .pressEvery = std::nullopt, .stopReader = true });
}

// Floods on KWin (its virtual back end, keys through its fake input as fast as KWin takes them):
// KWin too drops a client it cannot write to, with more room, as it writes many keys at once.
TEST(KwinBurstTest, TakesEveryKeyOfAFloodAndSettlesOnTheScreenItsCountSays)
{
    const ScreenSize device { 1280, 800 };
    KwinCompositor kwin(device, "1");
    ProgramUnderTest program(AsTestUser({}), kwin.ProgramEnvironment());
    long presses = 0;
    ASSERT_TRUE(WaitUntil([&] { return !program.IsRunning() || ScreenAfter(presses, device)(kwin.Capture()); }));
    for (long flooded = 0; flooded < 5; ++flooded) {
        ASSERT_TRUE(kwin.Flood(KEY_SPACE, 1'000));
        presses += 1'000;
        const ScreenCheck check = ScreenAfter(presses, device);
        ASSERT_TRUE(WaitUntil([&] { return !program.IsRunning() || check(kwin.Capture()); })) << program.Output();
        ASSERT_TRUE(program.IsRunning()) << "after " << presses << " presses: " << program.Output();
    }
    ASSERT_TRUE(kwin.Tap(KEY_ESC));
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(program.Stderr(), "");
}
