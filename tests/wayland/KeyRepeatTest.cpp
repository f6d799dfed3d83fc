// A held Space steps once per key repeat, at the rate and after the delay the compositor gives
// (sway's keyboard settings here, slow enough that the count is known from how long the key was
// held). The program repeats the key itself on Wayland, so the count is read off the screen; and
// it stops repeating when the keyboard focus leaves the window while the key is still down, as
// the release then goes to whoever has the focus.

#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnSway.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace wayland_test;
using namespace window_test;

namespace {

constexpr milliseconds repeatDelay { 300 };
constexpr milliseconds repeatInterval { 250 }; // 4 a second
// Past the delay and 2 intervals, well short of a third: 4 advances (the white screen); by
// the desktop's usual 25 a second after 600 ms it would be a dozen.
constexpr milliseconds held { 900 };
// How much later than asked the press and the release may reach the program.
constexpr milliseconds slack { 120 };

// Long enough to see the repeat go on if it did: several repeats.
constexpr milliseconds stillFor { 4 * repeatInterval };

void SetRepeat(SwayCompositor& sway)
{
    ASSERT_TRUE(sway.Command("input type:keyboard repeat_delay " + std::to_string(repeatDelay.count())));
    ASSERT_TRUE(
        sway.Command("input type:keyboard repeat_rate " + std::to_string(std::chrono::seconds { 1 } / repeatInterval)));
}

// How many advances round the ring the screen shows, if it is one of the ring's.
std::optional<long> AdvancesShown(const ScreenImage& image, ScreenSize size)
{
    for (long advances = 0; advances < model::ringLength; ++advances) {
        if (ScreenAfter(advances, size)(image))
            return advances;
    }
    return std::nullopt;
}

long AdvancesWhenHeldFor(milliseconds period)
{
    if (period < repeatDelay)
        return 1;
    return 2 + (period - repeatDelay) / repeatInterval;
}

} // namespace

TEST(KeyRepeatTest, AHeldSpaceStepsOncePerRepeatAtTheCompositorsRate)
{
    ProgramOnSway run({}, StartProgram::later);
    SetRepeat(run.sway);
    run.Start();
    const ScreenSize size = run.sway.Outputs()[0].mode;
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));

    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.keyboard.Hold("space", held));
    const auto heldAtMost = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - pressed);
    const long fewest = AdvancesWhenHeldFor(held - slack);
    const long most = AdvancesWhenHeldFor(heldAtMost + slack);
    ASSERT_LT(most - fewest, 6) << "the key was held for " << heldAtMost.count() << " ms, too long to count";

    long shown = -1;
    ASSERT_TRUE(run.WaitForScreen(0, [&](const ScreenImage& image) {
        for (long advances = fewest; advances <= most; ++advances) {
            if (ScreenAfter(advances, size)(image)) {
                shown = advances;
                return testing::AssertionSuccess();
            }
        }
        return testing::AssertionFailure()
            << "not the screen after " << fewest << " to " << most << " advances" << SaveForInspection(image);
    }));
    RecordProperty("advances", static_cast<int>(shown));
    EXPECT_TRUE(run.KeepsScreen(0, ScreenAfter(shown, size))) << "the repeat went on after the key was let go";
    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
}

// The keyboard focus goes to the second output's empty workspace while Space is held: the screen
// stops where it was, the release (which the window does not get) changes nothing, and once the
// focus is back the program goes on as before.
TEST(KeyRepeatTest, AHeldSpaceStopsRepeatingWhenTheFocusLeaves)
{
    SessionSetup setup;
    setup.outputs = { { { 1280, 800 } }, { { 1024, 768 } } };
    ProgramOnSway run(setup, StartProgram::later);
    SetRepeat(run.sway);
    run.Start();
    const ScreenSize size = run.sway.Outputs()[0].mode;
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));

    const auto holding = run.keyboard.HoldMeanwhile("space", milliseconds { 3000 });
    ASSERT_TRUE(run.keyboard.WaitUntilHeld(*holding));
    // Repeating: past the press's own advance.
    ASSERT_TRUE(run.WaitForScreen(0, ScreenAfter(2, size)));
    ASSERT_TRUE(run.sway.Command("focus output " + OutputName(1)));

    // The screen shown once it has stayed the same for several repeats.
    std::optional<long> shown;
    auto since = Clock::now();
    const Deadline deadline { patience };
    while (Clock::now() - since < stillFor) {
        const ScreenImage image = run.capture.Capture(OutputName(0));
        const std::optional<long> now = AdvancesShown(image, size);
        ASSERT_TRUE(now) << "not a screen of the ring" << SaveForInspection(image);
        if (now != shown) {
            shown = now;
            since = Clock::now();
        }
        ASSERT_FALSE(deadline.Passed()) << "the repeat went on after the focus left";
        ASSERT_TRUE(run.program->IsRunning());
        PollPause();
    }

    EXPECT_EQ(holding->WaitForExit(), ExitStatus::Code(0));
    ASSERT_TRUE(run.sway.Command("focus output " + OutputName(0)));
    EXPECT_TRUE(run.KeepsScreen(0, ScreenAfter(*shown, size))) << "the focus came back";
    ASSERT_TRUE(run.keyboard.Tap("space"));
    EXPECT_TRUE(run.WaitForScreen(0, ScreenAfter(*shown + 1, size)));
    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
}
