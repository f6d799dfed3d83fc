// KDE's screen locker, as KWin runs it on Wayland (KWin's own org.freedesktop.ScreenSaver): it
// takes the program's screen saver inhibit and hands it on to KDE's power management, whose
// dimming and screen power-off follow it, and lets it go once the program is killed with SIGKILL.
// A stand-in for the power management's policy agent sees both. (The locker's own idle lock
// counts whole minutes, too long for a test here.)

#include "ServiceOnBus.h"
#include "harness/KwinCompositor.h"
#include "harness/ProgramUnderTest.h"
#include "harness/TestUser.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace wayland_test;
using namespace window_test;
using sessionbus_test::ServiceOnBus;

TEST(KwinScreenLocker, HandsTheHoldToPowerManagementAndLetsItGoWhenTheProgramIsKilled)
{
    KwinCompositor kwin({ 320, 240 }, "1", false, true);
    // On KWin's bus, which takes only KWin's user: as that user, from a copy it may read.
    const std::string script = kwin.RuntimeDir() + "/power-policy-agent-service.py";
    std::filesystem::copy_file(POLICY_AGENT_SCRIPT, script);
    GiveToTestUser(script);
    ServiceOnBus agent(
        AsTestUser({ "/usr/bin/python3", script }), { "DBUS_SESSION_BUS_ADDRESS=" + kwin.BusAddress() }, "ready");
    ProgramUnderTest program(AsTestUser({}), kwin.ProgramEnvironment());
    ASSERT_TRUE(WaitUntil([&] { return program.Ended() || IsSolid(kwin.Capture(), red); }))
        << "the red screen never came: " << program.Output() << kwin.Log();
    // The locker asks for type 4, the screen's settings: no dimming, no screen power-off.
    EXPECT_TRUE(agent.Saw(std::string(" 4 ") + DISPLAYTEST_APP_ID + " A test screen is shown"));
    EXPECT_EQ(agent.Lines().find("ReleaseInhibition"), std::string::npos) << "let go while the program runs";
    ASSERT_EQ(kill(program.Pid(), SIGKILL), 0);
    EXPECT_TRUE(program.EndsWith(ExitStatus::Signal(SIGKILL)));
    EXPECT_TRUE(agent.Saw("ReleaseInhibition"));
    EXPECT_EQ(program.Stderr(), "");
}
