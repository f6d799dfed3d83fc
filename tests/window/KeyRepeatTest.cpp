// A held Space steps once per key repeat that the X server sends. Xvfb repeats a key held
// through XTest like a real keyboard; the test listens to the program's window too, so it
// knows how many presses the program was sent, and holds the key until a few repeats came.

#include "harness/ExpectedScreens.h"
#include "harness/WindowControl.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 320, 240 };

int PressesOf(XClient& client, KeySym key)
{
    Display* display = client.Raw();
    XSync(display, False);
    const KeyCode code = XKeysymToKeycode(display, key);
    int presses = 0;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        presses += event.type == KeyPress && event.xkey.keycode == code;
    }
    return presses;
}

} // namespace

TEST(KeyRepeatTest, AHeldSpaceStepsOncePerRepeat)
{
    ProgramOnScreen run(screenSize);
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));
    const auto window = WaitForProgramWindow(run.client);
    ASSERT_TRUE(window);
    XSelectInput(run.client.Raw(), *window, KeyPressMask);
    SetKeyRepeat(run.client, milliseconds { 100 }, milliseconds { 30 });

    run.client.PressKey(XK_space);
    int presses = 0;
    const bool repeated = WaitUntil([&] {
        presses += PressesOf(run.client, XK_space);
        return presses > 3;
    });
    run.client.ReleaseKey(XK_space);
    presses += PressesOf(run.client, XK_space);
    ASSERT_TRUE(repeated) << "the server did not repeat the held key: " << presses << " presses";
    RecordProperty("presses", presses);
    EXPECT_TRUE(SettlesOn(run, ScreenAfter(presses, screenSize))) << "after " << presses << " presses";

    run.client.TapKey(XK_Escape);
    EXPECT_TRUE(run.program.EndsWith(ExitStatus::Code(0)));
}
