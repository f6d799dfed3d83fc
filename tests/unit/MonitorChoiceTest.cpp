#include "runtime/x11/MonitorChoice.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using runtime::MonitorArea;
using runtime::MonitorUnderPointer;
using runtime::SameMonitorAfterChange;

using Point = std::optional<std::pair<int, int>>;

// Three monitors of unlike sizes with a gap below the second: A primary on the left, B beside
// it, C below A.
const std::vector<MonitorArea> threeMonitors {
    { .name = 1, .x = 0, .y = 0, .width = 1280, .height = 800, .widthMillimetres = 300, .primary = true },
    { .name = 2, .x = 1280, .y = 0, .width = 1024, .height = 768, .widthMillimetres = 280, .primary = false },
    { .name = 3, .x = 0, .y = 800, .width = 1920, .height = 1080, .widthMillimetres = 500, .primary = false },
};

struct PointerCase {
    const char* name;
    Point pointer;
    std::optional<std::size_t> chosen;
};

class MonitorUnderPointerTest : public testing::TestWithParam<PointerCase> { };

// The edges count as the monitor's own pixels up to the last one, and not one further.
INSTANTIATE_TEST_SUITE_P(Pointers, MonitorUnderPointerTest,
    testing::Values(PointerCase { "MiddleOfA", std::pair { 640, 400 }, 0 },
        PointerCase { "FirstPixelOfB", std::pair { 1280, 0 }, 1 },
        PointerCase { "LastPixelOfB", std::pair { 2303, 767 }, 1 },
        PointerCase { "LastPixelOfA", std::pair { 1279, 799 }, 0 }, PointerCase { "OnC", std::pair { 1500, 1000 }, 2 },
        PointerCase { "InTheGapBelowB", std::pair { 2000, 790 }, 0 },
        PointerCase { "OnAnotherScreen", std::nullopt, 0 }),
    [](const testing::TestParamInfo<PointerCase>& info) { return std::string(info.param.name); });

TEST_P(MonitorUnderPointerTest, IsTheOneHoldingThePointerElseThePrimary)
{
    EXPECT_EQ(MonitorUnderPointer(threeMonitors, GetParam().pointer), GetParam().chosen);
}

TEST(MonitorUnderPointer, SkipsMonitorsWithoutPixelsAndFallsBackToTheFirstWithoutAPrimary)
{
    const std::vector<MonitorArea> monitors {
        { .name = 1, .x = 0, .y = 0, .width = 0, .height = 0, .widthMillimetres = 0, .primary = true },
        { .name = 2, .x = 0, .y = 0, .width = 800, .height = 600, .widthMillimetres = 0, .primary = false },
        { .name = 3, .x = 800, .y = 0, .width = 800, .height = 600, .widthMillimetres = 0, .primary = false },
    };
    EXPECT_EQ(MonitorUnderPointer(monitors, std::pair { 0, 0 }), 1u) << "a primary without pixels is no monitor";
    EXPECT_EQ(MonitorUnderPointer(monitors, std::nullopt), 1u);
    EXPECT_EQ(MonitorUnderPointer({}, std::pair { 0, 0 }), std::nullopt);
    EXPECT_EQ(MonitorUnderPointer(std::vector<MonitorArea>(monitors.begin(), monitors.begin() + 1), std::nullopt),
        std::nullopt);
}

TEST(SameMonitorAfterChange, IsFoundByNameWhereverItWentElseByWhereTheWindowWas)
{
    const MonitorArea shownOnB = threeMonitors[1];
    const auto after = [&](const std::vector<MonitorArea>& monitors, int screenWidth = 2304, int screenHeight = 1880) {
        return SameMonitorAfterChange(monitors, shownOnB.name, shownOnB, screenWidth, screenHeight);
    };

    std::vector<MonitorArea> moved = threeMonitors;
    moved[1].x = 1920;
    moved[1].width = 2560;
    moved[1].height = 1440;
    EXPECT_EQ(after(moved, 4480), 1u) << "B moved and grew";

    std::vector<MonitorArea> reordered { threeMonitors[2], threeMonitors[1], threeMonitors[0] };
    EXPECT_EQ(after(reordered), 1u) << "listed in another order";

    // B gone: the monitor that now holds the middle of where the window was.
    std::vector<MonitorArea> widened { threeMonitors[0], threeMonitors[2] };
    widened[0].width = 2304;
    EXPECT_EQ(after(widened), 0u);
    // None holds it and it is still on the screen: the window stays, waiting for B.
    const std::vector<MonitorArea> withoutB { threeMonitors[2], threeMonitors[0] };
    EXPECT_EQ(after(withoutB), std::nullopt) << "moved to another monitor while its own is being defined again";
    // Off a screen that shrank to A alone: the primary.
    EXPECT_EQ(after({ threeMonitors[0] }, 1280, 800), 0u) << "the primary";

    // B defined again elsewhere is found by its name, even from the place the window waited in.
    std::vector<MonitorArea> definedAgain { threeMonitors[0], threeMonitors[2], threeMonitors[1] };
    definedAgain[2].x = 800;
    definedAgain[2].width = 800;
    definedAgain[2].height = 600;
    EXPECT_EQ(SameMonitorAfterChange(definedAgain, shownOnB.name, threeMonitors[0], 2304, 1880), 2u);

    // The whole screen, named by nothing, after a change of resolution.
    const MonitorArea wholeScreen {
        .name = 0, .x = 0, .y = 0, .width = 1024, .height = 768, .widthMillimetres = 0, .primary = true
    };
    const std::vector<MonitorArea> smaller {
        { .name = 0, .x = 0, .y = 0, .width = 800, .height = 600, .widthMillimetres = 0, .primary = true }
    };
    EXPECT_EQ(SameMonitorAfterChange(smaller, 0, wholeScreen, 800, 600), 0u);
    EXPECT_EQ(SameMonitorAfterChange({}, 0, wholeScreen, 800, 600), std::nullopt) << "no monitor at all";
}

} // namespace
