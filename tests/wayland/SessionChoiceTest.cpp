// A Wayland session gives its programs DISPLAY as well, for X clients. The program takes the
// Wayland compositor all the same, found by WAYLAND_DISPLAY or at its default socket, and is exact
// on its scaled output; the X display (here a server of its own, which would show the window if it
// were taken) is left alone.

#include "harness/ExpectedScreens.h"
#include "harness/Layouts.h"
#include "harness/ProcessState.h"
#include "harness/TestUser.h"
#include "harness/XvfbServer.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace wayland_test;
using namespace window_test;

namespace {

struct Session {
    const char* name;
    bool waylandDisplaySet;
    friend void PrintTo(const Session& session, std::ostream* out) { *out << session.name; }
};

class SessionChoiceTest : public testing::TestWithParam<Session> { };

INSTANTIATE_TEST_SUITE_P(Sessions, SessionChoiceTest,
    testing::Values(Session { "WaylandDisplaySet", true }, Session { "DefaultSocket", false }),
    [](const testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(SessionChoiceTest, TakesWaylandOverAnXDisplay)
{
    XvfbServer xDisplay({ 1280, 800 });
    SessionSetup setup = scale2.setup;
    setup.display = xDisplay.DisplayName();
    setup.waylandDisplaySet = GetParam().waylandDisplaySet;
    ProgramOnSway run(setup, StartProgram::later);
    if (!setup.waylandDisplaySet) {
        // sway takes the first free name from wayland-1 on; a session's compositor is often at wayland-0.
        std::filesystem::create_symlink(run.sway.SocketPath(), run.sway.RuntimeDir() + "/wayland-0");
    }
    run.Start();

    const ScreenSize device = scale2.Working().mode;
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red))) << "the window is not on the Wayland output";
    for (int i = 0; i < model::advancesToPattern; ++i)
        ASSERT_TRUE(run.keyboard.Tap("space"));
    EXPECT_TRUE(run.WaitForScreen(0, SameAs(PatternImage(device, device))));
    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
}

// A compositor slow to give its first answer (busy, here stopped until the program waits on it)
// is still the one taken, not the X display: only one that stays silent past the bound gives way.
TEST(SessionChoiceTest, ACompositorSlowToAnswerIsStillTaken)
{
    XvfbServer xDisplay({ 1280, 800 });
    SessionSetup setup = scale1Even.setup;
    setup.display = xDisplay.DisplayName();
    ProgramOnSway run(setup, StartProgram::later);
    ASSERT_EQ(kill(run.sway.Pid(), SIGSTOP), 0);
    run.program = std::make_unique<ProgramUnderTest>(AsTestUser({}), SessionEnvironment(run.sway, setup));
    const bool waited = WaitUntil(
        [&] { return !run.program->Ended() && HoldsASocket(run.program->Pid()) && Waiting(run.program->Pid()); });
    kill(run.sway.Pid(), SIGCONT);
    ASSERT_TRUE(waited) << "it never waited for the compositor; " << run.program->Output();
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red))) << "the window is not on the Wayland output";
    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
}
