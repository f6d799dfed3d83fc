// The X11 host's policy of mapping, focus and placement, driven with what a server and a window
// manager would tell it, its requests recorded. The server's answers are the fixture's fields.

#include "runtime/x11/WindowKeeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using runtime::MonitorArea;
using runtime::WindowKeeper;
using runtime::WindowRequests;
using namespace std::chrono_literals;

const MonitorArea monitorA { .name = 11, .x = 0, .y = 0, .width = 800, .height = 600, .primary = true };
const MonitorArea monitorB { .name = 12, .x = 800, .y = 0, .width = 1024, .height = 768 };

// Records each request as a word; answers reads with what the test set.
class RecordedRequests final : public WindowRequests {
public:
    void Map() override { made.push_back("map"); }
    void TakeFocus() override { made.push_back("focus"); }
    bool HoldKeyboard() override
    {
        made.push_back("hold keyboard");
        return grabGranted;
    }
    void ReleaseKeyboard() override { made.push_back("release keyboard"); }
    void RaiseAbove(std::uint32_t sibling) override { made.push_back("raise above " + std::to_string(sibling)); }
    bool IsPanel(std::uint32_t window) override { return window == panel; }
    FocusSeen ReadFocus() override { return focus; }
    std::optional<PlacementSeen> ReadPlacement() override { return placement; }
    void AskForFullScreen(bool fullScreen) override { made.push_back(fullScreen ? "full-screen" : "not-full-screen"); }
    void AskToStayAbove(bool above) override { made.push_back(above ? "above" : "not-above"); }
    void AskForFullScreenMonitor(std::uint32_t monitorIndex) override
    {
        made.push_back("monitor " + std::to_string(monitorIndex));
    }
    void PlaceAt(const MonitorArea& area) override { made.push_back("place " + Describe(area)); }
    void AskToBePlacedAt(const MonitorArea& area) override { made.push_back("ask to be placed " + Describe(area)); }
    static std::string Describe(const MonitorArea& area)
    {
        return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" + std::to_string(area.x) + "+"
            + std::to_string(area.y);
    }

    // The requests made since the last call.
    std::vector<std::string> Take() { return std::exchange(made, {}); }

    std::vector<std::string> made;
    FocusSeen focus;
    std::optional<PlacementSeen> placement;
    bool grabGranted = true;
    std::uint32_t panel = 0; // the one window that is a panel
};

WindowRequests::PlacementSeen On(const MonitorArea& monitor, bool fullScreenState = true)
{
    return { monitor.x, monitor.y, monitor.width, monitor.height, fullScreenState };
}

using Requests = std::vector<std::string>;

class WindowKeeperTest : public testing::Test {
protected:
    explicit WindowKeeperTest(WindowKeeper::Manager manager = { .present = true, .fullscreenMonitors = false })
        : keeper(requests, monitorB, 1, true, manager)
    {
    }

    // Shown, mapped by the manager full screen on B and focused.
    void ShownInPlace()
    {
        keeper.ShowWanted();
        keeper.FramePut(now);
        requests.placement = On(monitorB);
        keeper.WindowMapped(now);
        keeper.FocusCame(now);
        requests.Take();
    }

    // The time passes to the keeper's next check, which it runs.
    void RunNextCheck()
    {
        const int wait = keeper.MillisecondsToNextCheck(now);
        ASSERT_GE(wait, 0) << "no check is due";
        now += std::chrono::milliseconds(wait);
        keeper.RunDueChecks(now);
    }

    RecordedRequests requests;
    WindowKeeper keeper;
    WindowKeeper::Clock::time_point now {};
};

TEST_F(WindowKeeperTest, MapsWithTheFirstFrameAndAsksAgainUntilMapped)
{
    keeper.FramePut(now);
    EXPECT_EQ(requests.Take(), Requests {}) << "a frame before the window is to be shown";
    keeper.ShowWanted();
    keeper.FramePut(now);
    EXPECT_EQ(requests.Take(), Requests { "map" });
    keeper.FramePut(now);
    EXPECT_EQ(requests.Take(), Requests {}) << "mapped once, not with every frame";

    // A manager that loses the request: asked again, a bounded number of times.
    int asks = 0;
    while (keeper.MillisecondsToNextCheck(now) >= 0 && asks < 100) {
        RunNextCheck();
        asks += static_cast<int>(requests.Take().size());
    }
    EXPECT_GT(asks, 0);
    EXPECT_LT(asks, 100) << "asked without end";

    requests.placement = On(monitorB);
    keeper.WindowMapped(now);
    EXPECT_EQ(requests.Take(), Requests { "focus" });
    EXPECT_EQ(keeper.MillisecondsToNextCheck(now), -1) << "nothing left to check once in place";
}

TEST_F(WindowKeeperTest, AsksAgainForFullScreenWhenTheManagerDropsTheState)
{
    ShownInPlace();
    requests.placement = On(monitorB, false);
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests { "full-screen" });

    requests.placement = On(monitorB);
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests {});

    // Dropped again later, and again: each time asked again, since each time it came back.
    for (int time = 0; time < 6; ++time) {
        requests.placement = On(monitorB, false);
        keeper.PlacementChanged(now);
        EXPECT_EQ(requests.Take(), Requests { "full-screen" }) << "drop " << time;
        requests.placement = On(monitorB);
        keeper.PlacementChanged(now);
    }
}

// awesome 4.3 holds the state but leaves the window where its bar was when it came: moving it
// there does nothing, turning full screen off and on lays it out anew.
TEST_F(WindowKeeperTest, TurnsFullScreenOffAndOnWhenTheManagerLeavesTheWindowElsewhere)
{
    ShownInPlace();
    requests.placement = WindowRequests::PlacementSeen { 800, 21, 1024, 768, true };
    keeper.PlacementChanged(now);
    keeper.PlacementChanged(now); // the manager's own configures meanwhile
    EXPECT_EQ(requests.Take(), Requests {}) << "first it may still be laying the window out";
    RunNextCheck();
    EXPECT_EQ(requests.Take(), (Requests { "not-full-screen", "place 1024x768+800+0" }));
    requests.placement = WindowRequests::PlacementSeen { 800, 21, 1024, 747, false };
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests {}) << "asked again before the manager could answer";
    RunNextCheck();
    EXPECT_EQ(requests.Take(), (Requests { "place 1024x768+800+0", "full-screen" }));

    requests.placement = On(monitorB);
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests {});
    EXPECT_EQ(keeper.MillisecondsToNextCheck(now), -1);
}

// awesome takes the state asked off and on in one batch as one change, laid out anew before it
// draws: so it is asked with the map (its rules would put the new window below its bar), and in
// place of a step out of the state (which it shows, with a titlebar, until the next ask).
class WindowKeeperLaidOutAnewAtOnceTest : public WindowKeeperTest {
public:
    WindowKeeperLaidOutAnewAtOnceTest()
        : WindowKeeperTest({ .present = true, .laysOutAnewAtOnce = true })
    {
    }
};

TEST_F(WindowKeeperLaidOutAnewAtOnceTest, AsksForTheStateAgainWithTheMapAndNeverLeavesItOnTheWay)
{
    keeper.ShowWanted();
    keeper.FramePut(now);
    EXPECT_EQ(requests.Take(), (Requests { "map", "not-full-screen", "full-screen" }));
    RunNextCheck(); // the map request made again
    EXPECT_EQ(requests.Take(), (Requests { "map", "not-full-screen", "full-screen" }));
    requests.placement = On(monitorB);
    keeper.WindowMapped(now);
    keeper.FocusCame(now);
    requests.Take();

    requests.placement = WindowRequests::PlacementSeen { 800, 21, 1024, 768, true };
    keeper.PlacementChanged(now);
    RunNextCheck();
    EXPECT_EQ(requests.Take(), (Requests { "not-full-screen", "place 1024x768+800+0", "full-screen" }));
    requests.placement = On(monitorB);
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests {});
    EXPECT_EQ(keeper.MillisecondsToNextCheck(now), -1);
}

TEST_F(WindowKeeperLaidOutAnewAtOnceTest, EndsEveryBatchOfAsksInTheStateWhereTheManagerKeepsItElsewhere)
{
    ShownInPlace();
    // awesome 4.3 sees no monitor without an output of its own: full screen on the one it sees.
    requests.placement = On(monitorA);
    keeper.PlacementChanged(now);
    int checks = 0;
    for (; checks < 20 && keeper.MillisecondsToNextCheck(now) >= 0; ++checks) {
        RunNextCheck();
        const Requests batch = requests.Take();
        const auto lastStateAsk = std::find_if(
            batch.rbegin(), batch.rend(), [](const std::string& request) { return request.ends_with("full-screen"); });
        if (lastStateAsk != batch.rend()) {
            EXPECT_EQ(*lastStateAsk, "full-screen") << "a batch left out of the state, after check " << checks;
        }
    }
    EXPECT_LT(checks, 20) << "asks without end";
}

TEST_F(WindowKeeperTest, GivesUpOnAManagerThatNeverPlacesIt)
{
    ShownInPlace();
    requests.placement = WindowRequests::PlacementSeen { 0, 0, 1824, 768, true };
    keeper.PlacementChanged(now);
    int asks = 1;
    while (keeper.MillisecondsToNextCheck(now) >= 0 && asks < 100) {
        RunNextCheck();
        ++asks;
        keeper.PlacementChanged(now); // and every ask answered with another configure
    }
    requests.Take();
    EXPECT_LT(asks, 10);
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests {}) << "asks without end";

    // Once seen in place, a later move is asked back again.
    requests.placement = On(monitorB);
    keeper.PlacementChanged(now);
    requests.placement = On(monitorA);
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests { "ask to be placed 1024x768+800+0" });
}

// xfwm4 with two RandR monitors on one output makes a full-screen window full screen on the
// first whatever is asked, and leaves a window out of the state where it is moved: there it stays.
TEST_F(WindowKeeperTest, StaysOutOfTheStateWhereOnlyThatPutsItOnItsMonitor)
{
    ShownInPlace();
    requests.placement = On(monitorA);
    keeper.PlacementChanged(now);
    RunNextCheck();
    EXPECT_EQ(requests.Take(), (Requests { "not-full-screen", "place 1024x768+800+0" }));
    requests.placement = On(monitorB, false);
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests {}) << "in place without the state: the state is not asked for again";
    EXPECT_EQ(keeper.MillisecondsToNextCheck(now), -1);

    // Moved away later: moved back, still out of the state.
    requests.placement = WindowRequests::PlacementSeen { 0, 0, 1024, 768, false };
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests { "ask to be placed 1024x768+800+0" });
}

// KWin lays a full-screen window out over its outputs: two RandR monitors on one output are one
// to it. Asked in vain, the window leaves the state and places itself on its monitor, asking the
// manager as a pager would: KWin keeps a window that moves itself inside the work area that a
// panel's strut leaves (tint2's, 30 rows up).
TEST_F(WindowKeeperTest, LeavesTheStateWhereTheManagerWillNotPutItOnItsMonitor)
{
    ShownInPlace();
    requests.placement = WindowRequests::PlacementSeen { 0, 0, 1824, 768, true };
    keeper.PlacementChanged(now);
    Requests made = requests.Take();
    int checks = 0;
    for (; checks < 20 && keeper.MillisecondsToNextCheck(now) >= 0; ++checks) {
        RunNextCheck();
        for (std::string& request : requests.Take())
            made.push_back(std::move(request));
    }
    EXPECT_LT(checks, 20) << "asks without end";
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.back(), "ask to be placed 1024x768+800+0");

    // Placed there without the state: in place, and the state is not asked for again (as it
    // would be had the manager dropped it).
    requests.placement = On(monitorB, false);
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests {});
    EXPECT_EQ(keeper.MillisecondsToNextCheck(now), -1);
}

// KWin covers the output whatever monitor is named, keeps the state of a window moved as a pager
// asks, and covers the output again when a panel's room changes: moved again at once each time.
TEST_F(WindowKeeperTest, IsMovedInTheStateWhereTheManagerTakesAPagersMove)
{
    ShownInPlace();
    const WindowRequests::PlacementSeen overTheOutput { 0, 0, 1824, 768, true };
    requests.placement = overTheOutput;
    keeper.PlacementChanged(now);
    RunNextCheck();
    EXPECT_EQ(requests.Take(), Requests { "ask to be placed 1024x768+800+0" });
    requests.placement = On(monitorB);
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests {});
    EXPECT_EQ(keeper.MillisecondsToNextCheck(now), -1);

    requests.placement = overTheOutput;
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests { "ask to be placed 1024x768+800+0" }) << "not moved back at once";
    requests.placement = On(monitorB);
    keeper.PlacementChanged(now);

    // A manager that lays it out over the output again after every move: moved so a bounded number
    // of times, then out of the state.
    int bounces = 0;
    bool leftTheState = false;
    for (; bounces < 100 && !leftTheState; ++bounces) {
        requests.placement = overTheOutput;
        keeper.PlacementChanged(now);
        while (keeper.MillisecondsToNextCheck(now) >= 0)
            RunNextCheck();
        for (const std::string& request : requests.Take())
            leftTheState = leftTheState || request == "not-full-screen";
        requests.placement = On(monitorB);
        keeper.PlacementChanged(now);
    }
    EXPECT_TRUE(leftTheState);
    EXPECT_LT(bounces, 30);
}

// Xwayland gives a 1023-pixel-wide Wayland output as a RandR monitor 1016 wide; mutter's full
// screen covers the output. There that is the window in place, and nothing is asked.
class WindowKeeperOnXwaylandTest : public WindowKeeperTest {
public:
    WindowKeeperOnXwaylandTest()
        : WindowKeeperTest({ .present = true, .xwayland = true })
    {
    }
};

TEST_F(WindowKeeperOnXwaylandTest, TakesTheCompositorsFullScreenOverMoreThanTheMonitorAsInPlace)
{
    ShownInPlace();
    requests.placement = WindowRequests::PlacementSeen { 800, 0, 1031, 768, true };
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests {});
    EXPECT_EQ(keeper.MillisecondsToNextCheck(now), -1);

    // Out of the state, it is asked for again.
    requests.placement = WindowRequests::PlacementSeen { 800, 0, 1031, 768, false };
    keeper.PlacementChanged(now);
    EXPECT_FALSE(requests.Take().empty());
}

TEST_F(WindowKeeperTest, LooksAgainAtAFocusThatPassesToAnotherWindow)
{
    ShownInPlace();
    // Another window has the focus, and the manager names none active: on its way somewhere.
    requests.focus = { .someoneActive = false, .heldByAWindow = true };
    keeper.FocusLeft(now);
    keeper.ActiveWindowChanged(now);
    EXPECT_EQ(requests.Take(), Requests {});
    ASSERT_GE(keeper.MillisecondsToNextCheck(now), 0) << "no second look";
    RunNextCheck();
    EXPECT_EQ(requests.Take(), Requests {}) << "still on the other window";

    // That window went, and the focus with it, with no event to say so on the root.
    requests.focus = { .someoneActive = false, .heldByAWindow = false };
    RunNextCheck();
    EXPECT_EQ(requests.Take(), Requests { "focus" });
}

// i3, as a monitor is defined anew, names no window active while the window still has the focus,
// then moves the focus to its own window and names none: the window takes the focus back.
TEST_F(WindowKeeperTest, TakesBackAFocusTheManagerLeftWithNobody)
{
    ShownInPlace();
    requests.focus = { .someoneActive = false, .heldByAWindow = true };
    keeper.ActiveWindowChanged(now);
    EXPECT_EQ(requests.Take(), Requests {}) << "it still has the focus";
    requests.focus = { .someoneActive = false, .heldByAWindow = false };
    keeper.FocusLeft(now);
    EXPECT_EQ(requests.Take(), Requests { "focus" }) << "taken back at once";
}

// Alt+Tab: the focus is on the other window before the manager names it active.
TEST_F(WindowKeeperTest, LooksAgainWhileTheManagerStillNamesItActive)
{
    ShownInPlace();
    requests.focus = { .someoneActive = true, .thisWindowActive = true, .heldByAWindow = true };
    keeper.FocusLeft(now);
    EXPECT_EQ(requests.Take(), Requests {});
    ASSERT_GE(keeper.MillisecondsToNextCheck(now), 0) << "no second look";
    requests.focus = { .someoneActive = true, .heldByAWindow = true };
    RunNextCheck();
    EXPECT_EQ(requests.Take(), Requests {});
    EXPECT_EQ(keeper.MillisecondsToNextCheck(now), -1);
}

TEST_F(WindowKeeperTest, LeavesTheFocusToAWindowTheManagerMadeActive)
{
    ShownInPlace();
    requests.focus = { .someoneActive = true, .heldByAWindow = true };
    keeper.FocusLeft(now);
    keeper.ActiveWindowChanged(now);
    EXPECT_EQ(requests.Take(), Requests {});
    EXPECT_EQ(keeper.MillisecondsToNextCheck(now), -1);

    // Looked at while the focus was on its way, then made active: the second look leaves it.
    requests.focus = { .someoneActive = false, .heldByAWindow = true };
    keeper.ActiveWindowChanged(now);
    requests.focus = { .someoneActive = true, .heldByAWindow = true };
    RunNextCheck();
    EXPECT_EQ(requests.Take(), Requests {});
}

// Beside a panel that asks to stay above the other windows (tint2), the window asks the same
// while it has the focus, and again once out of the full-screen state.
class WindowKeeperBesideAPanelOnTop : public WindowKeeperTest {
protected:
    WindowKeeperBesideAPanelOnTop()
        : WindowKeeperTest({ .present = true, .panelsStayAbove = true })
    {
    }
};

TEST_F(WindowKeeperBesideAPanelOnTop, AsksToStayAboveWhileItHasTheFocus)
{
    keeper.ShowWanted();
    keeper.FramePut(now);
    requests.placement = On(monitorB);
    keeper.WindowMapped(now);
    keeper.FocusCame(now);
    EXPECT_EQ(requests.Take(), (Requests { "map", "focus", "above" }));
    requests.focus = { .someoneActive = true, .heldByAWindow = true };
    keeper.FocusLeft(now);
    keeper.ActiveWindowChanged(now);
    EXPECT_EQ(requests.Take(), Requests { "not-above" }) << "kept over the window made active";
    keeper.FocusCame(now);
    EXPECT_EQ(requests.Take(), Requests { "above" }) << "back with the focus";
}

TEST_F(WindowKeeperBesideAPanelOnTop, AsksAgainOutOfTheFullScreenState)
{
    ShownInPlace();
    requests.placement = On(monitorA);
    keeper.PlacementChanged(now);
    RunNextCheck();
    requests.Take();
    requests.placement = On(monitorB, false);
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), (Requests { "not-above", "above" }));
}

TEST_F(WindowKeeperTest, TakesTheFocusWhenItFallsBackOrOnAClick)
{
    keeper.FocusFellBack();
    keeper.ButtonPressed();
    EXPECT_EQ(requests.Take(), Requests {}) << "not before the window is mapped";

    ShownInPlace();
    keeper.ButtonPressed();
    EXPECT_EQ(requests.Take(), Requests {}) << "a click on a focused window";
    requests.focus = { .someoneActive = true, .heldByAWindow = true };
    keeper.FocusLeft(now);
    keeper.ButtonPressed();
    EXPECT_EQ(requests.Take(), Requests { "focus" });
    keeper.FocusFellBack();
    EXPECT_EQ(requests.Take(), Requests { "focus" });

    keeper.WindowUnmapped();
    keeper.FocusFellBack();
    EXPECT_EQ(requests.Take(), Requests {}) << "an unmapped window cannot take it";
}

TEST_F(WindowKeeperTest, StaysForItsMonitorWhileItIsDefinedAgainElsewhere)
{
    ShownInPlace();
    const std::vector<MonitorArea> withoutB { monitorA };
    keeper.MonitorsChanged(withoutB, 1824, 768, now);
    EXPECT_EQ(requests.Take(), Requests {}) << "moved onto A while B is gone";
    EXPECT_EQ(keeper.Monitor(), monitorB);

    MonitorArea definedAgain = monitorB;
    definedAgain.width = 800;
    definedAgain.height = 600;
    const std::vector<MonitorArea> withB { monitorA, definedAgain };
    keeper.MonitorsChanged(withB, 1824, 768, now);
    EXPECT_EQ(requests.Take(), Requests { "place 800x600+800+0" });
    EXPECT_EQ(keeper.Monitor(), definedAgain);
}

class FullScreenMonitorsTest : public WindowKeeperTest {
protected:
    FullScreenMonitorsTest()
        : WindowKeeperTest({ .present = true, .fullscreenMonitors = true })
    {
    }
};

// A manager that makes the window cover both monitors is told the one it is to cover, by its
// index in the server's list, which follows the monitor when the list changes.
TEST_F(FullScreenMonitorsTest, NamesTheMonitorByItsIndexWhereverItIsListed)
{
    ShownInPlace();
    requests.placement = WindowRequests::PlacementSeen { 0, 0, 1824, 768, true };
    keeper.PlacementChanged(now);
    EXPECT_EQ(requests.Take(), Requests { "monitor 1" });

    requests.placement = On(monitorB);
    keeper.PlacementChanged(now);
    MonitorArea moved = monitorB;
    moved.x = 0;
    MonitorArea movedA = monitorA;
    movedA.x = 1024;
    const std::vector<MonitorArea> swapped { moved, movedA };
    keeper.MonitorsChanged(swapped, 1824, 768, now);
    EXPECT_EQ(requests.Take(), (Requests { "place 1024x768+0+0", "monitor 0" }));
}

TEST(WindowKeeperWithoutManager, PlacesItselfAndNeedsNoState)
{
    RecordedRequests requests;
    WindowKeeper keeper(requests, monitorB, 1, true, {});
    keeper.ShowWanted();
    keeper.FramePut({});
    requests.placement = On(monitorB, false);
    keeper.WindowMapped({});
    EXPECT_EQ(requests.Take(), (Requests { "map", "focus" })) << "no manager to hold a state";

    requests.placement = On(monitorA, false);
    keeper.PlacementChanged({});
    EXPECT_EQ(requests.Take(), Requests { "place 1024x768+800+0" }) << "moved by another client";
}

// With no manager to give it back (none runs, or the window is one it does not manage), a focus
// that leaves the window is looked at by the window itself.
TEST(WindowKeeperWithoutManager, LooksWhereTheFocusWentWhenItLeaves)
{
    RecordedRequests requests;
    WindowKeeper keeper(requests, monitorB, 1, true, {});
    WindowKeeper::Clock::time_point now {};
    keeper.ShowWanted();
    keeper.FramePut(now);
    requests.placement = On(monitorB, false);
    keeper.WindowMapped(now);
    keeper.FocusCame(now);
    requests.Take();

    requests.focus = { .someoneActive = false, .heldByAWindow = true }; // another program's window
    keeper.FocusLeft(now);
    const int wait = keeper.MillisecondsToNextCheck(now);
    ASSERT_GE(wait, 0) << "no look at where the focus went";
    now += std::chrono::milliseconds(wait);
    keeper.RunDueChecks(now);
    EXPECT_EQ(requests.Take(), Requests {}) << "taken from another program";

    requests.focus = { .someoneActive = false, .heldByAWindow = false }; // it went, and the focus with it
    now += std::chrono::milliseconds(keeper.MillisecondsToNextCheck(now));
    keeper.RunDueChecks(now);
    EXPECT_EQ(requests.Take(), Requests { "focus" });
}

TEST(WindowKeeperOfAWindowNotFullScreen, LeavesItsPlaceToTheManager)
{
    RecordedRequests requests;
    WindowKeeper keeper(requests, monitorB, 1, false, { .present = true });
    keeper.ShowWanted();
    keeper.FramePut({});
    requests.placement = WindowRequests::PlacementSeen { 10, 10, 300, 200, false };
    keeper.WindowMapped({});
    keeper.PlacementChanged({});
    keeper.MonitorsChanged(std::vector<MonitorArea> { monitorA }, 800, 600, {});
    EXPECT_EQ(requests.Take(), (Requests { "map", "focus" }));
}

// Beside a manager that does not manage it, the window holds the keyboard while it has the
// focus, so that the manager's bindings do not act on a window hidden under it.
class WindowKeeperBesideAManager : public testing::Test {
protected:
    WindowKeeperBesideAManager()
        : keeper(requests, monitorB, 1, true, { .besideTheWindow = true })
    {
        keeper.ShowWanted();
        keeper.FramePut(now);
        requests.placement = On(monitorB, false);
        keeper.WindowMapped(now);
        requests.Take();
    }

    RecordedRequests requests;
    WindowKeeper keeper;
    WindowKeeper::Clock::time_point now {};
};

TEST_F(WindowKeeperBesideAManager, HoldsTheKeyboardWhileItHasTheFocus)
{
    EXPECT_TRUE(keeper.ClosesOnManagersKey());
    keeper.FocusCame(now);
    EXPECT_EQ(requests.Take(), Requests { "hold keyboard" });
    EXPECT_TRUE(keeper.HoldsKeyboard());
    keeper.FocusCame(now); // the grab's own focus notice
    EXPECT_EQ(requests.Take(), Requests {});

    requests.focus = { .someoneActive = true, .heldByAWindow = true }; // a click on another window
    keeper.FocusLeft(now);
    EXPECT_EQ(requests.Take(), Requests { "release keyboard" });
    EXPECT_FALSE(keeper.HoldsKeyboard());
}

// A manager that restacks its panels (the manager replaced) may put one over the window, which
// then goes back on top; a window the user opens, or one no manager handles (a screen locker),
// stays where it is.
TEST_F(WindowKeeperBesideAManager, GoesBackAboveAPanelTheManagerPutOverIt)
{
    requests.panel = 7;
    keeper.AnotherWindowStacked(7, false);
    EXPECT_EQ(requests.Take(), Requests { "raise above 7" });
    keeper.AnotherWindowStacked(8, false);
    EXPECT_EQ(requests.Take(), Requests {}) << "an ordinary window";
    keeper.AnotherWindowStacked(7, true);
    EXPECT_EQ(requests.Take(), Requests {}) << "override-redirect";
}

TEST_F(WindowKeeperBesideAManager, AsksAgainWhileTheManagerHoldsAGrab)
{
    requests.grabGranted = false;
    keeper.FocusCame(now);
    EXPECT_EQ(requests.Take(), Requests { "hold keyboard" });
    const int wait = keeper.MillisecondsToNextCheck(now);
    ASSERT_GE(wait, 0) << "not asked again";
    requests.grabGranted = true;
    now += std::chrono::milliseconds(wait);
    keeper.RunDueChecks(now);
    EXPECT_EQ(requests.Take(), Requests { "hold keyboard" });
    EXPECT_TRUE(keeper.HoldsKeyboard());
    EXPECT_EQ(keeper.MillisecondsToNextCheck(now), -1);
}

TEST(WindowKeeperOfAManagedWindow, LeavesTheKeyboardToTheManager)
{
    RecordedRequests requests;
    WindowKeeper keeper(requests, monitorB, 1, true, { .present = true });
    keeper.ShowWanted();
    keeper.FramePut({});
    requests.placement = On(monitorB);
    keeper.WindowMapped({});
    keeper.FocusCame({});
    EXPECT_EQ(requests.Take(), (Requests { "map", "focus" }));
    EXPECT_FALSE(keeper.ClosesOnManagersKey());
    requests.panel = 7;
    keeper.AnotherWindowStacked(7, false);
    EXPECT_EQ(requests.Take(), Requests {}) << "the manager keeps the stacking order";
}

} // namespace
