// Escape, Shift+Escape and a right-button press each end the program at once with status 0,
// and a program that ends well prints nothing.

#include "harness/ProgramOnScreen.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <functional>

using namespace window_test;

namespace {

struct ExitInput {
    const char* name;
    std::function<void(XClient&)> send;
    friend void PrintTo(const ExitInput& input, std::ostream* out) { *out << input.name; }
};

class ExitInputTest : public testing::TestWithParam<ExitInput> { };

INSTANTIATE_TEST_SUITE_P(Inputs, ExitInputTest,
    testing::Values(ExitInput { "Escape", [](XClient& x) { x.TapKey(XK_Escape); } },
        ExitInput { "ShiftEscape", [](XClient& x) { x.TapKey(XK_Escape, Holding::Shift); } },
        // The press alone must end it; the release would go to a window that is gone.
        ExitInput { "RightButtonPress", [](XClient& x) { x.PressButton(3); } }),
    [](const testing::TestParamInfo<ExitInput>& info) { return info.param.name; });

} // namespace

TEST_P(ExitInputTest, EndsTheProgramWithStatusZero)
{
    ProgramOnScreen run({ 1024, 768 });
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));

    GetParam().send(run.client);

    EXPECT_TRUE(run.program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program.Stdout(), "");
    EXPECT_EQ(run.program.Stderr(), "");
}
