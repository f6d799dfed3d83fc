// X servers at other depths than 24 whose TrueColor visual holds every test colour at full scale:
// depth 16 (5-6-5, VNC servers and small boards), depth 30 (10 bits a channel) and depth 15
// (5-5-5). The whole ring, read back from the server and scaled to 8 bits a channel: a channel
// short of its full scale (an 8-bit value shifted into a wider field, say) reads as less than 255.

#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnDesktop.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 640, 480 };

class ColourDepthTest : public testing::TestWithParam<int> { };

INSTANTIATE_TEST_SUITE_P(Depths, ColourDepthTest, testing::Values(16, 30, 15),
    [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "bits"; });

} // namespace

TEST_P(ColourDepthTest, TheWholeRingIsExact)
{
    ProgramOnDesktop run { { .size = screenSize,
        .manager = Manager::Absent,
        .server = { .depth = GetParam(), .arguments = {}, .wrapper = {} },
        .program = {} } };
    ASSERT_EQ(DefaultDepth(run.client.Raw(), DefaultScreen(run.client.Raw())), GetParam());
    for (long advances = 0; advances <= model::ringLength; ++advances) {
        if (advances > 0)
            run.client.TapKey(XK_space);
        ASSERT_TRUE(run.WaitForScreen(ScreenAfter(advances, screenSize))) << "after " << advances << " advances";
    }
    run.client.TapKey(XK_Escape);
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program->Stderr(), "");
}
