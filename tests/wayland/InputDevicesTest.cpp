// Keyboards and pointers come and go while the program starts and runs, as USB devices, docks
// and on-screen keyboards do (and as wtype does on every call): it never crashes and never stops
// taking input, whatever keymap each keyboard brings. A held Space steps once per repeat, at the
// delay and rate the compositor gives, and stops when the key is let go.

#include "harness/ExpectedScreens.h"
#include "harness/Layouts.h"

#include <gtest/gtest.h>

#include <optional>

using namespace wayland_test;
using namespace window_test;

namespace {

constexpr ScreenSize device { 1280, 800 };

// A key typed on a keyboard of its own. Where the seat has no other, the program learns of the
// new keyboard only from the compositor's word that one is there; a person starts typing later
// than that, so the keyboard waits before it types.
testing::AssertionResult Type(ProgramOnSway& run, const std::string& keysym, bool onlyKeyboard)
{
    if (onlyKeyboard)
        return run.keyboard.Run({ "-s", "300", "-k", keysym });
    return run.keyboard.Tap(keysym);
}

testing::AssertionResult AdvancesAndEnds(ProgramOnSway& run, bool onlyKeyboard)
{
    if (auto first = run.WaitForScreen(0, Solid(red)); !first)
        return first;
    if (auto typed = Type(run, "space", onlyKeyboard); !typed)
        return typed;
    if (auto next = run.WaitForScreen(0, Solid(green)); !next)
        return next;
    if (auto typed = Type(run, "Escape", onlyKeyboard); !typed)
        return typed;
    return run.program->EndsWith(ExitStatus::Code(0));
}

} // namespace

// A keyboard that goes while the program is still setting up its seat, beside the one that
// stays, or as the only one there was.
TEST(InputDevicesTest, AKeyboardThatGoesAsItStartsLeavesItWorking)
{
    ProgramOnSway run(scale1Even.setup, StartProgram::later);
    for (const bool another : { true, false }) {
        if (!another) {
            ASSERT_TRUE(run.keyboard.Unplug());
        }
        for (const int lifeMs : { 0, 5, 15, 30, 60, 120 }) {
            SCOPED_TRACE(testing::Message()
                << "a keyboard that lasts " << lifeMs << " ms" << (another ? " beside another" : " alone"));
            const auto passing = run.keyboard.IdleMeanwhile(milliseconds { lifeMs });
            run.Start();
            ASSERT_TRUE(passing->WaitForExit());
            EXPECT_TRUE(AdvancesAndEnds(run, !another));
            EXPECT_EQ(run.program->Stderr(), "");
        }
    }
}

// Every keyboard and the pointer unplugged while it runs, then plugged in again: it goes on
// taking keys and clicks, and the pointer stays hidden when it comes back.
TEST(InputDevicesTest, DevicesThatComeAndGoWhileItRunsLeaveItWorking)
{
    ProgramOnSway run(scale1Even.setup);
    const ScreenSize logical = scale1Even.Working().LogicalSize();
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));

    ASSERT_TRUE(run.keyboard.Unplug());
    ASSERT_TRUE(Type(run, "space", true)); // a keyboard comes, types and goes: the seat has none before or after
    ASSERT_TRUE(run.WaitForScreen(0, Solid(green)));

    ASSERT_TRUE(run.pointer.Unplug());
    ASSERT_TRUE(run.KeepsScreen(0, Solid(green)));
    ASSERT_TRUE(run.pointer.PlugIn());
    ASSERT_TRUE(run.PointAt(0, logical.width / 3, logical.height / 3));
    EXPECT_TRUE(run.KeepsScreen(0, Solid(green))) << "the pointer showed when it came back";
    ASSERT_TRUE(run.pointer.Click());
    ASSERT_TRUE(run.WaitForScreen(0, Solid(blue)));

    ASSERT_TRUE(run.keyboard.PlugIn());
    ASSERT_TRUE(run.keyboard.Tap("space"));
    ASSERT_TRUE(run.WaitForScreen(0, Solid(black)));
    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program->Stderr(), "");
}

// Wayland leaves key repeat to the program, at the delay and rate the compositor sends. With a
// 300 ms delay and 5 repeats a second, 800 ms held is the press and the repeats at 300, 500 and
// 700 ms: four steps, one either way for timing. A program that kept to the usual 600 ms and 25
// a second would step seven times; one that did not repeat, once.
TEST(InputDevicesTest, AHeldSpaceStepsOncePerRepeatAtTheCompositorsRate)
{
    ProgramOnSway run(scale1Even.setup, StartProgram::later);
    ASSERT_TRUE(run.sway.Command("input type:keyboard repeat_delay 300"));
    ASSERT_TRUE(run.sway.Command("input type:keyboard repeat_rate 5"));
    run.Start();
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));

    ASSERT_TRUE(run.keyboard.Hold("space", milliseconds { 800 }));
    std::optional<long> steps;
    ScreenImage shown;
    const bool settled = WaitUntil([&] {
        shown = run.capture.Capture(OutputName(0));
        for (long advances = 3; advances <= 5; ++advances) {
            if (ScreenAfter(advances, device)(shown)) {
                steps = advances;
                return true;
            }
        }
        return false;
    });
    ASSERT_TRUE(settled) << "not the screen after 3, 4 or 5 steps" << SaveForInspection(shown);
    RecordProperty("steps", static_cast<int>(*steps));
    EXPECT_TRUE(run.KeepsScreen(0, ScreenAfter(*steps, device))) << "it went on stepping after the key was let go";

    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
}
