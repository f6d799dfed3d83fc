// Started with no arguments, the program covers the whole screen, whatever its size, with one
// borderless window in solid red, and hides the pointer over it.

#include "harness/ProgramOnScreen.h"

#include <gtest/gtest.h>

using namespace window_test;

namespace {

class StartupTest : public testing::TestWithParam<ScreenSize> { };

INSTANTIATE_TEST_SUITE_P(ScreenSizes, StartupTest,
    testing::Values(
        ScreenSize { 1024, 768 }, ScreenSize { 1366, 768 }, ScreenSize { 1023, 767 }, ScreenSize { 640, 480 }),
    [](const testing::TestParamInfo<ScreenSize>& info) { return Describe(info.param); });

} // namespace

TEST_P(StartupTest, CoversTheWholeScreenInRed)
{
    const ScreenSize size = GetParam();
    ProgramOnScreen run(size);
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));

    const std::vector<TopLevelWindow> windows = run.client.MappedTopLevelWindows();
    ASSERT_EQ(windows.size(), 1u) << "the program should show exactly one window";
    const TopLevelWindow& window = windows.front();
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);
    EXPECT_EQ(window.width, size.width);
    EXPECT_EQ(window.height, size.height);
    EXPECT_EQ(window.border_width, 0);
}

TEST_P(StartupTest, HidesThePointerOverTheWindow)
{
    const ScreenSize size = GetParam();
    ProgramOnScreen run(size);
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));

    const struct {
        int x, y;
    } spots[] = { { size.width / 2, size.height / 2 }, { 0, 0 }, { size.width - 1, size.height - 1 } };
    for (const auto& spot : spots) {
        run.client.MovePointer(spot.x, spot.y);
        EXPECT_TRUE(WaitUntil([&] { return run.client.PointerImageIsBlank(); }))
            << "the pointer stays visible at (" << spot.x << ", " << spot.y << ")";
    }
    EXPECT_TRUE(run.program.IsRunning());
}
