// The whole ring of screens on a real X server, stepped by Space and by clicks: every
// solid screen and the pattern are checked on every pixel the server shows.

#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnScreen.h"
#include "support/ScreenRing.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <functional>

using namespace window_test;

namespace {

struct AdvanceInput {
    const char* name;
    std::function<void(XClient&)> send;
};

const AdvanceInput advanceInputs[] = {
    { "Space", [](XClient& x) { x.TapKey(XK_space); } },
    { "ShiftSpace", [](XClient& x) { x.TapKey(XK_space, Holding::Shift); } },
    { "Click", [](XClient& x) { x.ClickButton(1); } },
};

struct RingCase {
    ScreenSize size;
    AdvanceInput advance;
    friend void PrintTo(const RingCase& c, std::ostream* out) { *out << Describe(c.size) << " " << c.advance.name; }
};

class ScreenRingTest : public testing::TestWithParam<RingCase> { };

std::vector<RingCase> RingCases()
{
    std::vector<RingCase> cases;
    // At 1025x769 the circle's radius is 384.5 device pixels, which rounds to 384 (half to even)
    // and not to 385; at 1023x767 both roundings give 384.
    for (const ScreenSize size : { ScreenSize { 1024, 768 }, ScreenSize { 1023, 767 }, ScreenSize { 1025, 769 } })
        for (const AdvanceInput& advance : advanceInputs)
            cases.push_back({ size, advance });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Ring, ScreenRingTest, testing::ValuesIn(RingCases()), [](const testing::TestParamInfo<RingCase>& info) {
        return std::to_string(info.param.size.width) + "x" + std::to_string(info.param.size.height) + "_"
            + info.param.advance.name;
    });

}

TEST_P(ScreenRingTest, StepsThroughEveryScreenExactly)
{
    const RingCase& c = GetParam();
    ProgramOnScreen run(c.size);
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));

    // Once round and on to the second screen: the last wraps round to the first.
    for (long advances = 1; advances <= static_cast<long>(model::ring.size()) + 1; ++advances) {
        c.advance.send(run.client);
        ASSERT_TRUE(run.WaitForScreen(ScreenAfter(advances, c.size))) << "after advance " << advances;
    }
    EXPECT_TRUE(run.client.PointerImageIsBlank()) << "the pointer stays hidden on every screen";

    run.client.TapKey(XK_Escape);
    EXPECT_TRUE(run.program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program.Stderr(), "");
}

TEST(ScreenRing, ADoubleClickAdvancesTwice)
{
    ProgramOnScreen run({ 640, 480 });
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));
    run.client.ClickButton(1);
    run.client.ClickButton(1);
    EXPECT_TRUE(run.WaitForScreen(Solid(blue)));
    EXPECT_TRUE(run.KeepsScreen(Solid(blue)));
}
