// Servers and sessions set up against the program, as containers, sandboxes and unusual
// configurations leave them: an X server that cannot share the program's memory, a default
// visual whose colours are not the pixels' own, Escape swapped onto another key, an SDL video
// driver named in the environment. The program shows every screen exactly or says in one
// line why it cannot; it never shows wrong pixels as right.

#include "harness/DesktopTools.h"
#include "harness/ExpectedScreens.h"
#include "harness/WindowControl.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 320, 240 };

// Every screen of the ring, exact, stepped by Space; then Escape ends it with status 0.
void ExpectTheWholeRingExact(ProgramUnderTest& program, XClient& client)
{
    for (long advances = 0; advances <= model::ringLength; ++advances) {
        if (advances > 0)
            client.TapKey(XK_space);
        ASSERT_TRUE(WaitForScreenOf(program, client, ScreenAfter(advances, screenSize)))
            << "after " << advances << " advances";
    }
    client.TapKey(XK_Escape);
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(program.Stderr(), "");
}

// A private IPC namespace for the command that follows: unprivileged, through a user namespace.
std::vector<std::string> OwnIpcNamespace()
{
    if (geteuid() == 0)
        return { "/usr/bin/unshare", "--ipc" };
    return { "/usr/bin/unshare", "--user", "--map-root-user", "--ipc" };
}

} // namespace

// The server in an IPC namespace of its own, where segments of the very ids the program's
// own namespace hands out already exist, zero-filled: a program that hands the server a
// segment id without proof that the server sees the same memory shows the decoy's black in
// place of the pattern. The program runs in a fresh namespace too, so the ids it gets are
// the decoys' (both count from the same start).
TEST(SharedMemoryTest, AServerInAnotherIpcNamespaceStillGetsThePattern)
{
    std::vector<std::string> wrapper = OwnIpcNamespace();
    wrapper.insert(wrapper.end(),
        { "/bin/sh", "-c",
            "for i in 1 2 3 4 5 6 7 8; do ipcmk -M 16777216 -p 0666 >/dev/null || exit 1; done; exec \"$@\"",
            "decoys" });
    XvfbServer server(screenSize, XvfbOptions { .depth = 24, .arguments = {}, .wrapper = wrapper });
    XClient client(server.DisplayName());
    ProgramUnderTest program(
        server.DisplayName(), ProgramOptions { .arguments = {}, .environment = {}, .wrapper = OwnIpcNamespace() });
    ExpectTheWholeRingExact(program, client);
}

// A DirectColor default visual (Xvfb -cc 5) maps each channel through a colour map the
// program does not control: it either refuses it in one line or shows every colour exactly as
// the screen shows it (through the colour map installed then).
TEST(VisualClassTest, ADirectColorDefaultVisualIsRefusedOrShownExactly)
{
    XvfbServer server(screenSize, XvfbOptions { .depth = 24, .arguments = { "-cc", "5" }, .wrapper = {} });
    XClient client(server.DisplayName());
    ProgramUnderTest program(server.DisplayName());
    std::optional<ExitStatus> ended;
    ASSERT_TRUE(WaitUntil([&] {
        ended = program.Ended();
        return ended || IsSolid(client.CaptureScreen(), red);
    })) << "neither an end nor an exact red screen; "
        << program.Output();
    if (ended) {
        EXPECT_TRUE(program.FailsInOneLine());
        return;
    }
    ExpectTheWholeRingExact(program, client);
}

namespace {

// The places of Escape and Caps Lock on the server's keyboard (evdev key codes).
constexpr KeyCode escapeKey = 9;
constexpr KeyCode capsLockKey = 66;

enum class Applied { BeforeStart, WhileRunning };

class SwappedEscapeTest : public testing::TestWithParam<Applied> { };

INSTANTIATE_TEST_SUITE_P(When, SwappedEscapeTest, testing::Values(Applied::BeforeStart, Applied::WhileRunning),
    [](const testing::TestParamInfo<Applied>& info) {
        return std::string(info.param == Applied::BeforeStart ? "BeforeStart" : "WhileRunning");
    });

} // namespace

// setxkbmap -option caps:swapescape: the key marked Esc types Caps_Lock and the Caps Lock key
// types Escape. What ends the program is the key that types Escape, not the one in Escape's
// usual place, whether the option was set before it started or while it runs.
TEST_P(SwappedEscapeTest, TheKeyThatTypesEscapeEndsIt)
{
    XvfbServer server(screenSize);
    XClient client(server.DisplayName());
    const std::vector<std::string> swap { "/usr/bin/setxkbmap", "-layout", "us", "-option", "caps:swapescape" };
    if (GetParam() == Applied::BeforeStart)
        RunTool(swap, server.DisplayName());
    ProgramUnderTest program(server.DisplayName());
    ASSERT_TRUE(WaitForScreenOf(program, client, Solid(red)));
    if (GetParam() == Applied::WhileRunning)
        RunTool(swap, server.DisplayName());

    client.TapKeyCode(escapeKey);
    EXPECT_TRUE(KeepsScreenOf(program, client, Solid(red))) << "the key that types Caps_Lock ended or advanced it";
    client.TapKeyCode(capsLockKey);
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0))) << "the key that types Escape did not end it";
}

namespace {

class VideoDriverVariableTest : public testing::TestWithParam<const char*> { };

// Empty, drivers that show no window, one that is not there, and the usual one.
INSTANTIATE_TEST_SUITE_P(Values, VideoDriverVariableTest,
    testing::Values("", "dummy", "offscreen", "evdev", "wayland", "x11"),
    [](const testing::TestParamInfo<const char*>& info) {
        return *info.param ? std::string(info.param) : std::string("Empty");
    });

} // namespace

// SDL_VIDEODRIVER, left set by a session or a script, changes nothing: with an X server the
// window shows, exactly, and Escape ends it; with none, one line and status 1.
TEST_P(VideoDriverVariableTest, ChangesNothing)
{
    const std::vector<std::string> variable { std::string("SDL_VIDEODRIVER=") + GetParam() };
    {
        XvfbServer server(screenSize);
        XClient client(server.DisplayName());
        ProgramUnderTest program(
            server.DisplayName(), ProgramOptions { .arguments = {}, .environment = variable, .wrapper = {} });
        ExpectTheWholeRingExact(program, client);
    }
    ProgramUnderTest nowhere(std::nullopt, ProgramOptions { .arguments = {}, .environment = variable, .wrapper = {} });
    EXPECT_TRUE(nowhere.FailsInOneLine());
}
