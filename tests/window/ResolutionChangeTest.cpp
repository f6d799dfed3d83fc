// The display changes resolution while the program runs (through RandR, as a display
// settings tool does it). A window manager then gives a full-screen window the new size:
// the program fills it at once, keeps a pattern it has drawn as it was, and draws the
// pattern for the new size on its next visit. Without a window manager the program gives
// its window the new size itself, and input still works.

#include "harness/ExpectedScreens.h"
#include "harness/WindowControl.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace window_test;

namespace {

// The largest screen a test goes to: Xvfb's framebuffer, which RandR cannot grow.
constexpr ScreenSize framebufferSize { 1280, 1024 };
constexpr ScreenSize startSize { 1024, 768 };
constexpr ScreenSize smallerSize { 800, 600 };

// Xvfb with room to grow, set to the start size before the program starts.
struct ResizableDisplay {
    ResizableDisplay() { ChangeResolution(client, startSize); }
    XvfbServer server { framebufferSize };
    XClient client { server.DisplayName() };
};

class ResolutionChangeTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WaitForScreen(Solid(red)));
        const auto found = WaitForProgramWindow(display.client);
        ASSERT_TRUE(found);
        window = *found;
    }

    testing::AssertionResult WaitForScreen(const ScreenCheck& check)
    {
        return display.client.WaitForScreen(check, patience, [this] { return program.IsRunning(); });
    }

    void ExpectEscapeEndsIt()
    {
        display.client.TapKey(XK_Escape);
        EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
        EXPECT_EQ(program.Stderr(), "");
    }

    ResizableDisplay display;
    ProgramUnderTest program { display.server.DisplayName() };
    Window window = 0;
};

} // namespace

TEST_F(ResolutionChangeTest, FillsTheNewSizeTheWindowManagerGivesIt)
{
    ChangeResolution(display.client, framebufferSize);
    PlaceWindow(display.client, window, 0, 0, framebufferSize);
    EXPECT_TRUE(WaitForScreen(Solid(red))) << "the window was not filled at its new size";

    Advance(display.client, model::advancesToPattern);
    ASSERT_TRUE(WaitForScreen(SameAs(PatternImage(framebufferSize, framebufferSize))));

    ChangeResolution(display.client, smallerSize);
    PlaceWindow(display.client, window, 0, 0, smallerSize);
    EXPECT_TRUE(WaitForScreen(SameAs(PatternImage(framebufferSize, smallerSize))))
        << "the pattern should stay as it was drawn until its next visit";

    Advance(display.client, model::ringLength);
    EXPECT_TRUE(WaitForScreen(SameAs(PatternImage(smallerSize, smallerSize))))
        << "the next visit should draw it for the new size";
    ExpectEscapeEndsIt();
}

TEST_F(ResolutionChangeTest, FollowsTheNewSizeItselfWithoutAWindowManager)
{
    ChangeResolution(display.client, framebufferSize);
    EXPECT_TRUE(WaitForScreen(Solid(red))) << "the window did not grow with the screen";
    display.client.MovePointer(100, 100);
    Advance(display.client, 1);
    EXPECT_TRUE(WaitForScreen(Solid(green)));

    ChangeResolution(display.client, smallerSize);
    EXPECT_TRUE(WaitForScreen(Solid(green)));
    Advance(display.client, model::advancesToPattern - 1);
    EXPECT_TRUE(WaitForScreen(SameAs(PatternImage(smallerSize, smallerSize))))
        << "the pattern's edges are not those of the smaller screen";
    ExpectEscapeEndsIt();
}
