// The harness itself: that it reads back what is on the screen, and that its input arrives as
// the keys and buttons asked for. Without these, a passing window test could mean nothing.

#include "harness/XClient.h"
#include "harness/XvfbServer.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace window_test;

namespace {

constexpr ScreenSize smallScreen { 320, 240 };

// A plain window of the test's own, drawn by its background alone.
Window ShowWindow(XClient& client, int x, int y, int width, int height, Rgb colour)
{
    Display* display = client.Raw();
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
        static_cast<unsigned>(height), 0, 0, colour);
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

std::vector<XEvent> PendingEvents(Display* display)
{
    XSync(display, False);
    std::vector<XEvent> events;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        events.push_back(event);
    }
    return events;
}

} // namespace

TEST(ScreenImageTest, SaysWhichPixelsDifferAndWhere)
{
    ScreenImage image({ 4, 3 }, red);
    EXPECT_TRUE(IsSolid(image, red));
    image.Set(2, 0, blue);
    image.Set(1, 2, green);

    const testing::AssertionResult solid = IsSolid(image, red);
    ASSERT_FALSE(solid);
    EXPECT_STREQ(solid.message(),
        "2 of 12 pixels differ, all within (1, 0)-(2, 2); the first, at (2, 0), is 0x0000FF where 0xFF0000 was "
        "expected");
    EXPECT_EQ(CountPixels(image, red), 10);

    const testing::AssertionResult other_size = MatchesImage(image, ScreenImage({ 3, 4 }, red));
    ASSERT_FALSE(other_size);
    EXPECT_STREQ(other_size.message(), "the image is 4x3, 3x4 was expected");
}

TEST(HarnessTest, ReadsBackWhatIsOnTheScreen)
{
    XvfbServer server(smallScreen);
    XClient client(server.DisplayName());
    ASSERT_EQ(client.Size(), smallScreen);
    ASSERT_TRUE(client.WaitForScreen(Solid(bareRootColour)));
    EXPECT_FALSE(client.PointerImageIsBlank()) << "the bare root window shows the server's own pointer";

    ShowWindow(client, 10, 20, 100, 50, 0x123456);
    ScreenImage expected(smallScreen, bareRootColour);
    for (int y = 20; y < 70; ++y)
        for (int x = 10; x < 110; ++x)
            expected.Set(x, y, 0x123456);
    EXPECT_TRUE(client.WaitForScreen(SameAs(expected)));
}

TEST(HarnessTest, ParallelServersTakeDifferentDisplays)
{
    XvfbServer first(smallScreen);
    XvfbServer second(smallScreen);
    EXPECT_NE(first.DisplayNumber(), second.DisplayNumber());
}

TEST(HarnessTest, InputArrivesAsTheKeysAndButtonsAskedFor)
{
    XvfbServer server(smallScreen);
    XClient client(server.DisplayName());
    ShowWindow(client, 0, 0, smallScreen.width, smallScreen.height, 0x123456);
    ASSERT_TRUE(client.WaitForScreen(Solid(0x123456)));
    client.MovePointer(50, 60);
    PendingEvents(client.Raw()); // nothing before the input counts

    client.TapKey(XK_Escape, Holding::Shift);
    client.ClickButton(3);

    std::vector<std::string> seen;
    for (XEvent& event : PendingEvents(client.Raw())) {
        if (event.type == KeyPress || event.type == KeyRelease) {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            seen.push_back(std::string(event.type == KeyPress ? "press " : "release ") + XKeysymToString(key)
                + ((event.xkey.state & ShiftMask) ? " with shift" : ""));
        } else if (event.type == ButtonPress || event.type == ButtonRelease) {
            seen.push_back(std::string(event.type == ButtonPress ? "press" : "release") + " button "
                + std::to_string(event.xbutton.button) + " at " + std::to_string(event.xbutton.x) + ","
                + std::to_string(event.xbutton.y));
        }
    }
    EXPECT_EQ(seen,
        (std::vector<std::string> { "press Shift_L", "press Escape with shift", "release Escape with shift",
            "release Shift_L with shift", "press button 3 at 50,60", "release button 3 at 50,60" }));
}
