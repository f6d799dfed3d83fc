// A held Space steps once per key repeat, at the rate and after the delay the compositor gives
// (sway's keyboard settings here, slow enough that the count is known from how long the key was
// held). The program repeats the key itself on Wayland, so the count is read off the screen.

#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnSway.h"

#include <gtest/gtest.h>

#include <chrono>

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
    ASSERT_TRUE(run.sway.Command("input type:keyboard repeat_delay " + std::to_string(repeatDelay.count())));
    ASSERT_TRUE(run.sway.Command(
        "input type:keyboard repeat_rate " + std::to_string(std::chrono::seconds { 1 } / repeatInterval)));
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
