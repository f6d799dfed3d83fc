// Input that is not one of the program's commands changes nothing: the screen stays red and
// the program keeps running, until Escape ends it as usual.

#include "harness/ProgramOnScreen.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <functional>

using namespace window_test;

namespace {

struct IgnoredInput {
    const char* name;
    std::function<void(XClient&)> send;
    friend void PrintTo(const IgnoredInput& input, std::ostream* out) { *out << input.name; }
};

// Space and a left click step to the next screen, so they are not here; nor is a left release.
const IgnoredInput ignoredInputs[] = {
    { "MiddleClick", [](XClient& x) { x.ClickButton(2); } },
    { "LeftPressHeld", [](XClient& x) { x.PressButton(1); } },
    { "KeyA", [](XClient& x) { x.TapKey(XK_a); } },
    { "ShiftA", [](XClient& x) { x.TapKey(XK_a, Holding::Shift); } },
    { "Return", [](XClient& x) { x.TapKey(XK_Return); } },
    { "Tab", [](XClient& x) { x.TapKey(XK_Tab); } },
    { "F1", [](XClient& x) { x.TapKey(XK_F1); } },
    { "ShiftAlone", [](XClient& x) { x.TapKey(XK_Shift_L); } },
    { "LeftArrow", [](XClient& x) { x.TapKey(XK_Left); } },
    { "Digit1", [](XClient& x) { x.TapKey(XK_1); } },
    { "PointerMotion",
        [](XClient& x) {
            x.MovePointer(0, 0);
            x.MovePointer(700, 500);
            x.MovePointer(1023, 767);
        } },
};

class IgnoredInputTest : public testing::TestWithParam<IgnoredInput> { };

INSTANTIATE_TEST_SUITE_P(Inputs, IgnoredInputTest, testing::ValuesIn(ignoredInputs),
    [](const testing::TestParamInfo<IgnoredInput>& info) { return info.param.name; });

} // namespace

TEST_P(IgnoredInputTest, ChangesNothing)
{
    ProgramOnScreen run({ 1024, 768 });
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));

    GetParam().send(run.client);

    EXPECT_TRUE(run.KeepsScreen(Solid(red)));
    // One Space after it lands on exactly the next screen: the input did not advance late.
    run.client.TapKey(XK_space);
    EXPECT_TRUE(run.WaitForScreen(Solid(green)));
    EXPECT_TRUE(run.KeepsScreen(Solid(green)));
    // Escape still works afterwards, and since events are handled in order, the input above has
    // been read by the time the program ends.
    run.client.TapKey(XK_Escape);
    EXPECT_TRUE(run.program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program.Stdout(), "");
    EXPECT_EQ(run.program.Stderr(), "");
}
