// The X server's own screen saver stays off while the program shows its window, and works again
// once the program is gone, however it ended; nothing is left set. A control on the same server
// first shows a red window of the test's own for as long, and the saver does come on over it:
// the same setup goes idle without the program. Time is the server's own: its idle counter
// (MIT-SCREEN-SAVER's, the time since the last input) says when three timeouts have passed.

#include "harness/ProgramOnScreen.h"

#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <string>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 320, 240 };
constexpr int saverTimeoutSeconds = 2; // `xset s 2 0`
constexpr unsigned long timeoutsWatched = 3;

enum class End { Escape, Kill };

struct SaverSetup {
    const char* name;
    bool blank; // `xset s blank`: Xvfb reports the saver on and keeps its frame buffer
    End end;    // how the program is ended, after which the saver must work again
    friend void PrintTo(const SaverSetup& setup, std::ostream* out) { *out << setup.name; }
};

const SaverSetup saverSetups[] = {
    { "BlankEndedByEscape", true, End::Escape },
    { "NoBlankKilled", false, End::Kill },
};

struct SaverState {
    int state = -1;           // ScreenSaverOn, ScreenSaverOff, ScreenSaverDisabled
    unsigned long idleMs = 0; // since the last input, by the server's clock
};

SaverState QuerySaver(XClient& client)
{
    Display* display = client.Raw();
    XScreenSaverInfo info {};
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info))
        return {};
    return { info.state, info.idle };
}

testing::AssertionResult WaitForSaverOn(XClient& client)
{
    SaverState last;
    if (WaitUntil(
            [&] {
                last = QuerySaver(client);
                return last.state == ScreenSaverOn;
            },
            milliseconds { 4 * saverTimeoutSeconds * 1000 } + patience))
        return testing::AssertionSuccess() << "on after " << last.idleMs << " ms idle";
    return testing::AssertionFailure() << "the screen saver did not come on; state " << last.state << " after "
                                       << last.idleMs << " ms idle";
}

// The server's idle counter back at 0 and its saver off, as an input would leave them.
void ResetSaver(XClient& client)
{
    XForceScreenSaver(client.Raw(), ScreenSaverReset);
    XSync(client.Raw(), False);
}

Window ShowRedWindow(XClient& client)
{
    Display* display = client.Raw();
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = red;
    const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0,
        static_cast<unsigned>(screenSize.width), static_cast<unsigned>(screenSize.height), 0, CopyFromParent,
        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}

class ScreenSaverTest : public testing::TestWithParam<SaverSetup> { };

INSTANTIATE_TEST_SUITE_P(Setups, ScreenSaverTest, testing::ValuesIn(saverSetups),
    [](const testing::TestParamInfo<SaverSetup>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(ScreenSaverTest, StaysOffWhileTheWindowShowsAndWorksAgainOnceTheProgramIsGone)
{
    const SaverSetup& setup = GetParam();
    XvfbServer server(screenSize);
    XClient client(server.DisplayName());
    Display* display = client.Raw();
    XSetScreenSaver(
        display, saverTimeoutSeconds, 0, setup.blank ? PreferBlanking : DontPreferBlanking, DefaultExposures);
    int eventBase = 0, errorBase = 0;
    ASSERT_TRUE(XScreenSaverQueryExtension(display, &eventBase, &errorBase));

    // The control: the same red screen, from a client that holds nothing off.
    const Window control = ShowRedWindow(client);
    ASSERT_TRUE(client.WaitForScreen(Solid(red)));
    ResetSaver(client);
    ASSERT_TRUE(WaitForSaverOn(client)) << "without the program";
    if (!setup.blank) { // the saver's window, in the root's background, over the red
        EXPECT_TRUE(client.WaitForScreen(Solid(bareRootColour))) << "the control under the saver";
    }
    XDestroyWindow(display, control);
    ResetSaver(client);

    ProgramUnderTest program(server.DisplayName());
    ASSERT_TRUE(WaitForScreenOf(program, client, Solid(red)));
    ResetSaver(client); // from here on nothing sends input
    SaverState last = QuerySaver(client);
    const Deadline hang(milliseconds { 4 * timeoutsWatched * saverTimeoutSeconds * 1000 } + patience);
    while (last.idleMs < timeoutsWatched * saverTimeoutSeconds * 1000 && !hang.Passed()) {
        ASSERT_EQ(last.state, ScreenSaverOff) << "after " << last.idleMs << " ms idle";
        ASSERT_TRUE(IsSolid(client.CaptureScreen(), red)) << "after " << last.idleMs << " ms idle";
        ASSERT_TRUE(program.IsRunning());
        PollPause();
        last = QuerySaver(client);
    }
    ASSERT_GE(last.idleMs, timeoutsWatched * saverTimeoutSeconds * 1000) << "the server's idle counter stalled";
    EXPECT_EQ(last.state, ScreenSaverOff);
    EXPECT_TRUE(IsSolid(client.CaptureScreen(), red));

    if (setup.end == End::Escape) {
        client.TapKey(XK_Escape);
        ASSERT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    } else {
        ASSERT_EQ(kill(program.Pid(), SIGKILL), 0);
        ASSERT_TRUE(program.EndsWith(ExitStatus::Signal(SIGKILL)));
    }
    EXPECT_TRUE(WaitForSaverOn(client)) << "once the program is gone";

    // Nothing was written: the server's settings are the test's own.
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(display, &timeout, &interval, &blanking, &exposures);
    EXPECT_EQ(timeout, saverTimeoutSeconds);
    EXPECT_EQ(blanking, setup.blank ? PreferBlanking : DontPreferBlanking);
}
