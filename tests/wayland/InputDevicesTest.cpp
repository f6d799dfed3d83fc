// Keyboards and pointers come and go while the program starts and runs, as USB devices, docks
// and on-screen keyboards do (and as wtype does on every call): it never crashes and never stops
// taking input, whatever keymap each keyboard brings.

#include "harness/ExpectedScreens.h"
#include "harness/Layouts.h"

#include <signal.h>

#include <gtest/gtest.h>

using namespace wayland_test;
using namespace window_test;

namespace {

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
    // The compositor shows its own pointer until the program has had the pointer's enter and
    // hidden it: from then on it stays hidden.
    ASSERT_TRUE(run.WaitForScreen(0, Solid(green))) << "the pointer showed when it came back";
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

// The first key of a keyboard plugged in while the program runs can go down before the program
// has the keyboard: the compositor then tells of it only among the keys already down when the
// focus arrives. Here the program is held stopped while the keyboard comes and presses Escape,
// so the press surely comes that way; it must end the program all the same, long before the
// key is let go.
TEST(InputDevicesTest, TheFirstKeyOfAKeyboardPluggedInCounts)
{
    ProgramOnSway run(scale1Even.setup);
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));
    ASSERT_TRUE(run.keyboard.Unplug());

    ASSERT_EQ(kill(run.program->Pid(), SIGSTOP), 0);
    const auto holding = run.keyboard.HoldMeanwhile("Escape", milliseconds { 60'000 });
    const testing::AssertionResult held = run.keyboard.WaitUntilHeld(*holding);
    ASSERT_EQ(kill(run.program->Pid(), SIGCONT), 0);
    ASSERT_TRUE(held);
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0))) << "the key held as the keyboard came was lost";
    EXPECT_EQ(run.program->Stderr(), "");
}
