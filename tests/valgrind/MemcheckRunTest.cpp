// The real program under valgrind's memcheck on a private Xvfb, through every screen, a
// cover and an expose, a click and Escape: no invalid read or write, no use of memory
// never set, and no leak of its own. Slow (the program runs some 50 times slower), so it
// carries the label "valgrind", by which a run can leave it out.

#include "harness/ExpectedScreens.h"
#include "harness/WindowControl.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 320, 240 };
constexpr milliseconds valgrindPatience { 120'000 };

ChildSetup UnderMemcheck(const std::string& display, int logFd)
{
    ChildSetup setup;
    setup.command = { VALGRIND, "--tool=memcheck", "--error-exitcode=99", "--leak-check=full",
        "--show-leak-kinds=definite,indirect", "--errors-for-leak-kinds=definite,indirect", "--num-callers=40",
        // A library may fork a helper that never runs the program's code (D-Bus does).
        "--child-silent-after-fork=yes", "--suppressions=" MEMCHECK_SUPPRESSIONS, "--log-fd=" + std::to_string(logFd),
        DISPLAYTEST_BINARY };
    setup.environment = EnvironmentWithout({ "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER" });
    setup.environment.push_back("DISPLAY=" + display);
    setup.inherited_fd = logFd;
    return setup;
}

} // namespace

TEST(MemcheckRunTest, FindsNoMemoryErrorThroughAWholeSession)
{
    XvfbServer server(screenSize);
    XClient client(server.DisplayName());
    CaptureFile log("memcheck-log");
    ChildProcess program(UnderMemcheck(server.DisplayName(), log.Fd()));
    const auto report = [&] { return "memcheck said:\n" + log.Contents(); };

    ASSERT_TRUE(client.WaitForScreen(Solid(red), valgrindPatience)) << report();
    client.MovePointer(screenSize.width / 2, screenSize.height / 2);
    for (int advances = 1; advances <= model::ringLength; ++advances) {
        if (advances == 3)
            client.ClickButton(1);
        else
            client.TapKey(XK_space);
        ASSERT_TRUE(client.WaitForScreen(ScreenAfter(advances, screenSize), valgrindPatience)) << report();
        if (advances == 5) {
            OtherWindow cover(client, 40, 30, 200, 100, 0x123456);
            ASSERT_TRUE(client.WaitForScreen(
                [](const ScreenImage& image) {
                    return image.At(100, 60) == 0x123456 ? testing::AssertionSuccess() : testing::AssertionFailure();
                },
                valgrindPatience));
        }
    }
    client.TapKey(XK_Escape);
    const auto status = program.WaitForExit(valgrindPatience);
    ASSERT_TRUE(status) << "still running after Escape; " << report();
    EXPECT_EQ(*status, ExitStatus::Code(0)) << report();
    const std::string said = log.Contents();
    EXPECT_NE(said.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report();
}
