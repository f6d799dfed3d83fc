// The monitors changed in the moment the program has read them and is still setting up its
// window: the program is held right after it took in the list (a library loaded into it for the
// test), the monitor under the pointer is defined anew elsewhere, and the program goes on. It
// hears of the change all the same (it asked for such notices before it read the monitors) and
// its window ends exactly on the monitor's new place.

#include "harness/DesktopTools.h"
#include "harness/ExpectedScreens.h"
#include "harness/Monitors.h"
#include "harness/TempFolder.h"
#include "harness/WindowControl.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace window_test;

TEST(MonitorsChangedAtStartTest, AMonitorDefinedAnewWhileTheProgramStartsIsFollowed)
{
    const Rect monitorA { 0, 0, { 400, 300 } };
    const Rect monitorB { 400, 0, { 320, 240 } };
    const Rect monitorBMoved { 420, 20, { 300, 280 } };
    XvfbServer server(Bounds({ monitorA, monitorB }));
    XClient client(server.DisplayName());
    DefineMonitors(client, { monitorA, monitorB });
    client.MovePointer(monitorB.x + 20, monitorB.y + 20); // on B before and after

    const TempFolder hold("monitors-hold");
    ProgramUnderTest program(server.DisplayName(),
        ProgramOptions { .arguments = {},
            .environment = { "LD_PRELOAD=" DISPLAYTEST_HOLD_AFTER_MONITORS, "DISPLAYTEST_TEST_HOLD=" + hold.Path(),
                // The sanitizers' runtime is to come first among the libraries, which a preloaded one is not.
                "ASAN_OPTIONS=verify_asan_link_order=0" },
            .wrapper = {} });
    ASSERT_TRUE(WaitUntil([&] { return access((hold.Path() + "/read").c_str(), F_OK) == 0; }))
        << "the program was not held after reading the monitors\n"
        << program.Output();
    DefineMonitors(client, { monitorA, monitorBMoved });
    close(open((hold.Path() + "/go").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));

    EXPECT_TRUE(WaitForScreenOf(program, client, Within(monitorBMoved, Solid(red), bareRootColour)))
        << "the window is not exactly on the monitor's new place";
    const auto window = FindProgramWindow(client);
    ASSERT_TRUE(window);
    EXPECT_EQ(PlaceOnScreen(client, *window), monitorBMoved);
    client.TapKey(XK_Escape);
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
}
