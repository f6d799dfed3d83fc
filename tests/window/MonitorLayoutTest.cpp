// Several monitors on one X screen (RandR 1.5 monitors, as `xrandr --setmonitor` makes them):
// the window covers exactly the monitor that holds the pointer when the program starts, the
// whole ring is exact there to its outermost pixels, and no pixel of another monitor changes.
// The same on the bare server and under a window manager (openbox), which may also take the
// full-screen state away: the program ends full screen all the same.

#include "harness/DesktopTools.h"
#include "harness/ExpectedScreens.h"
#include "harness/Monitors.h"
#include "harness/WindowControl.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace window_test;

namespace {

struct Layout {
    const char* name;
    std::vector<Rect> monitors;
};

// Monitors of unlike sizes, one away from both axes, so that a window on the wrong one, or
// sized by another, shows.
const Layout layouts[] = {
    { "Two", { { 0, 0, { 400, 300 } }, { 400, 0, { 320, 240 } } } },
    { "Three", { { 0, 0, { 320, 240 } }, { 320, 0, { 256, 200 } }, { 96, 240, { 300, 220 } } } },
};

struct MonitorCase {
    const Layout* layout;
    std::size_t pointerOn;
    bool managed; // openbox runs
};

std::string CaseName(const testing::TestParamInfo<MonitorCase>& info)
{
    return std::string(info.param.layout->name) + "_On" + static_cast<char>('A' + info.param.pointerOn)
        + (info.param.managed ? "_Openbox" : "_NoWindowManager");
}

std::vector<MonitorCase> AllCases()
{
    std::vector<MonitorCase> cases;
    for (const Layout& layout : layouts)
        for (std::size_t on = 0; on < layout.monitors.size(); ++on)
            for (const bool managed : { false, true })
                cases.push_back({ &layout, on, managed });
    return cases;
}

// A screen split into monitors, the pointer in the middle of one, a window manager if asked,
// and then the program.
class OnMonitors {
public:
    OnMonitors(const std::vector<Rect>& monitors, std::size_t pointerOn, bool managed)
        : server(Bounds(monitors))
        , client(server.DisplayName())
        , monitor(monitors.at(pointerOn))
    {
        DefineMonitors(client, monitors);
        if (managed)
            manager.emplace(server.DisplayName());
        client.MovePointer(monitor.x + monitor.size.width / 2, monitor.y + monitor.size.height / 2);
        program = std::make_unique<ProgramUnderTest>(server.DisplayName());
    }

    // The screen after that many advances on the monitor, and the root's colour everywhere else.
    testing::AssertionResult WaitForScreen(long advances)
    {
        return WaitForScreenOf(*program, client, OnTheMonitor(advances));
    }

    [[nodiscard]] ScreenCheck OnTheMonitor(long advances) const
    {
        return Within(monitor, ScreenAfter(advances, monitor.size), bareRootColour);
    }

    XvfbServer server;
    XClient client;
    Rect monitor;
    std::optional<WindowManager> manager;
    std::unique_ptr<ProgramUnderTest> program;
};

class MonitorLayoutTest : public testing::TestWithParam<MonitorCase> { };

INSTANTIATE_TEST_SUITE_P(Layouts, MonitorLayoutTest, testing::ValuesIn(AllCases()), CaseName);

} // namespace

TEST_P(MonitorLayoutTest, TheRingCoversExactlyTheMonitorUnderThePointer)
{
    OnMonitors run(GetParam().layout->monitors, GetParam().pointerOn, GetParam().managed);
    for (long advances = 0; advances <= model::ringLength; ++advances) {
        if (advances > 0)
            run.client.TapKey(XK_space);
        ASSERT_TRUE(run.WaitForScreen(advances)) << "after " << advances << " advances";
    }
    run.client.TapKey(XK_Escape);
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    EXPECT_TRUE(run.client.WaitForScreen(Solid(bareRootColour)));
}

// A window manager that drops the full-screen state just after the window is mapped, as one
// does while it is busy: the program asks again and ends full screen on its monitor.
TEST(FullScreenStateTest, TakenAwayRightAfterMappingComesBack)
{
    OnMonitors run(layouts[0].monitors, 1, true);
    std::optional<Window> window;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindProgramWindow(run.client)) && IsMapped(run.client, *window); }))
        << "the program's window was not mapped";
    RemoveFullScreenState(run.client, *window);

    EXPECT_TRUE(WaitUntil([&] { return HasFullScreenState(run.client, *window); }))
        << "the window was left without the full-screen state";
    ASSERT_TRUE(run.WaitForScreen(0));
    EXPECT_TRUE(KeepsScreenOf(*run.program, run.client, run.OnTheMonitor(0)));
    EXPECT_EQ(PlaceOnScreen(run.client, *window), run.monitor);
    run.client.TapKey(XK_space);
    EXPECT_TRUE(run.WaitForScreen(1));
    run.client.TapKey(XK_Escape);
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
}

// The manager drops the full-screen state of a window it has laid out full screen already, as
// a user's key binding or another program's request has it do: the program asks for it again.
// The drop is seen to have been handled before the state is looked at, so that a program that
// never asks again cannot pass.
TEST(FullScreenStateTest, DroppedOnceItWasHeldIsAskedForAgain)
{
    OnMonitors run(layouts[0].monitors, 1, true);
    ASSERT_TRUE(run.WaitForScreen(0));
    const auto window = FindProgramWindow(run.client);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitUntil([&] { return HasFullScreenState(run.client, *window); }));

    // Twice: a program that asks again only once does not keep its window full screen.
    for (int drop = 1; drop <= 2; ++drop) {
        SCOPED_TRACE("drop " + std::to_string(drop));
        RemoveFullScreenState(run.client, *window);
        WaitForWindowManager(run.client);
        ASSERT_TRUE(WaitUntil([&] { return HasFullScreenState(run.client, *window); }))
            << "the program did not ask again for the full-screen state";
        EXPECT_TRUE(WaitUntil([&] { return PlaceOnScreen(run.client, *window) == run.monitor; }));
        EXPECT_TRUE(run.WaitForScreen(0));
    }
    run.client.TapKey(XK_space);
    EXPECT_TRUE(run.WaitForScreen(1));
    run.client.TapKey(XK_Escape);
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
}

namespace {

struct MonitorChange {
    const char* name;
    Rect becomes; // the new rectangle of the monitor under the pointer, B of the two
    bool managed;
    friend void PrintTo(const MonitorChange& change, std::ostream* out) { *out << change.name; }
};

// B starts at 320x240+400+0; the screen is 720x300.
const MonitorChange monitorChanges[] = {
    { "Shrinks_NoWindowManager", { 400, 0, { 256, 200 } }, false },
    { "Shrinks_Openbox", { 400, 0, { 256, 200 } }, true },
    { "MovesAndGrows_NoWindowManager", { 420, 20, { 300, 280 } }, false },
    { "MovesAndGrows_Openbox", { 420, 20, { 300, 280 } }, true },
};

class MonitorChangeTest : public testing::TestWithParam<MonitorChange> { };

INSTANTIATE_TEST_SUITE_P(Changes, MonitorChangeTest, testing::ValuesIn(monitorChanges),
    [](const testing::TestParamInfo<MonitorChange>& info) { return std::string(info.param.name); });

} // namespace

// The monitor the program runs on changes while it runs (RandR tells every client): the
// window follows its new rectangle, a solid screen fills it at once, the pattern is drawn for
// the new size on its next visit, and no pixel outside the monitor changes.
TEST_P(MonitorChangeTest, TheWindowFollowsItsMonitor)
{
    const std::vector<Rect>& monitors = layouts[0].monitors;
    OnMonitors run(monitors, 1, GetParam().managed);
    ASSERT_TRUE(run.WaitForScreen(0));
    run.client.TapKey(XK_space);
    ASSERT_TRUE(run.WaitForScreen(1));

    const Rect now = GetParam().becomes;
    DefineMonitors(run.client, { monitors[0], now });
    EXPECT_TRUE(WaitForScreenOf(*run.program, run.client, Within(now, Solid(green), bareRootColour)))
        << "the green screen does not cover exactly the monitor's new rectangle";
    for (long advances = 2; advances <= 5; ++advances)
        run.client.TapKey(XK_space);
    EXPECT_TRUE(WaitForScreenOf(*run.program, run.client, Within(now, ScreenAfter(5, now.size), bareRootColour)))
        << "the pattern's next visit is not drawn for the monitor's new size";
    run.client.TapKey(XK_Escape);
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    EXPECT_TRUE(run.client.WaitForScreen(Solid(bareRootColour)));
}
