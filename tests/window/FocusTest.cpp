// Keys reach the program whenever its window is on screen, whatever took the keyboard focus
// away in between: a second copy of the program started and quit, the window hidden and
// shown again by another client, an ordinary window opened and closed over it, the focus
// dropped to nothing, a window manager started after it. No click is needed to get Space and
// Escape back; and a click that does bring the focus back still advances a screen.

#include "harness/Desktop.h"
#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnDesktop.h"
#include "harness/WindowControl.h"
#include "harness/XProperties.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 320, 240 };

// True while the keyboard focus is on window or on a window inside it.
bool FocusIsOn(XClient& client, Window window)
{
    const Window focus = FocusedWindow(client);
    if (focus == window)
        return true;
    if (focus == None || focus == PointerRoot)
        return false;
    const auto tree = QueryTree(client.Raw(), focus);
    return tree && tree->parent == window;
}

// The window the manager names active on the root, None when it names none.
Window ActiveWindow(XClient& client)
{
    Display* display = client.Raw();
    return static_cast<Window>(Property32Item(
        display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW)
                                   .value_or(None));
}

// The focus is on the window, and a manager that runs is done passing it on: it names the
// window active too (openbox first sets the focus on a window of its own when another window
// closes, then on the one it picked; a key pressed in between is the manager's).
bool FocusSettledOn(ProgramOnDesktop& desktop, Window window)
{
    return FocusIsOn(desktop.client, window) && (!desktop.manager || ActiveWindow(desktop.client) == window);
}

struct FocusLoss {
    const char* name;
    Manager manager;
    std::function<void(ProgramOnDesktop&, Window)> takeAway;
    friend void PrintTo(const FocusLoss& loss, std::ostream* out) { *out << loss.name; }
};

void SecondCopyStartedAndQuit(ProgramOnDesktop& desktop, Window first)
{
    ProgramUnderTest second(desktop.server.DisplayName());
    std::optional<Window> window;
    ASSERT_TRUE(WaitUntil([&] {
        for (const Window candidate : FindWindowsTitled(desktop.client, "Form1"))
            if (candidate != first && IsMapped(desktop.client, candidate))
                window = candidate;
        return window && FocusIsOn(desktop.client, *window);
    })) << "the second copy's window did not come up with the keyboard focus";
    desktop.client.TapKey(XK_Escape);
    ASSERT_TRUE(second.EndsWith(ExitStatus::Code(0))) << "the second copy did not take Escape";
    ASSERT_TRUE(desktop.program->IsRunning()) << "Escape ended the first copy instead";
}

void HiddenAndShownAgain(ProgramOnDesktop& desktop, Window window)
{
    UnmapWindow(desktop.client, window);
    ASSERT_TRUE(desktop.WaitForScreen(Solid(bareRootColour))) << "the window did not go";
    MapWindow(desktop.client, window);
}

void OrdinaryWindowOpenedAndClosed(ProgramOnDesktop& desktop, Window)
{
    RunningTool message({ "/usr/bin/xmessage", "hello" }, desktop.server.DisplayName());
    ASSERT_TRUE(WaitUntil([&] {
        const auto shown = FindWindowTitled(desktop.client, "xmessage");
        return shown && IsMapped(desktop.client, *shown);
    })) << "xmessage did not show its window; it printed: "
        << message.Output();
    if (desktop.manager) {
        ASSERT_TRUE(WaitUntil([&] {
            const auto shown = FindWindowTitled(desktop.client, "xmessage");
            return shown && FocusIsOn(desktop.client, *shown);
        })) << "the window manager did not give xmessage the focus";
    }
    message.Process().Stop(SIGTERM);
}

void FocusDroppedToNothing(ProgramOnDesktop& desktop, Window)
{
    XSetInputFocus(desktop.client.Raw(), None, RevertToNone, CurrentTime);
    XSync(desktop.client.Raw(), False);
}

// The focus on a window that then goes, set to fall back to nothing, as a closing dialog leaves it.
void FocusGoneWithAClosedWindow(ProgramOnDesktop& desktop, Window)
{
    OtherWindow dialog(desktop.client);
    XSetInputFocus(desktop.client.Raw(), dialog.Id(), RevertToNone, CurrentTime);
    XSync(desktop.client.Raw(), False);
    ASSERT_EQ(FocusedWindow(desktop.client), dialog.Id());
}

// True once a window manager has taken the window in hand (it sets WM_STATE on it then).
bool Managed(XClient& client, Window window)
{
    return Property32(client.Raw(), window, XInternAtom(client.Raw(), "WM_STATE", False), AnyPropertyType, 2)
        .has_value();
}

// Openbox takes the window in hand as it starts, and the window is off the screen for a moment.
void WindowManagerStartedAfterIt(ProgramOnDesktop& desktop, Window window)
{
    desktop.manager.emplace(desktop.server.DisplayName());
    ASSERT_TRUE(WaitUntil([&] { return Managed(desktop.client, window); })) << "openbox did not take the window";
}

const FocusLoss focusLosses[] = {
    { "SecondCopyStartedAndQuit_NoWindowManager", Manager::Absent, SecondCopyStartedAndQuit },
    { "SecondCopyStartedAndQuit_Openbox", Manager::Openbox, SecondCopyStartedAndQuit },
    { "HiddenAndShownAgain_NoWindowManager", Manager::Absent, HiddenAndShownAgain },
    { "HiddenAndShownAgain_Openbox", Manager::Openbox, HiddenAndShownAgain },
    { "OrdinaryWindowOpenedAndClosed_NoWindowManager", Manager::Absent, OrdinaryWindowOpenedAndClosed },
    { "OrdinaryWindowOpenedAndClosed_Openbox", Manager::Openbox, OrdinaryWindowOpenedAndClosed },
    { "FocusDroppedToNothing_NoWindowManager", Manager::Absent, FocusDroppedToNothing },
    { "FocusDroppedToNothing_Openbox", Manager::Openbox, FocusDroppedToNothing },
    { "FocusGoneWithAClosedWindow_NoWindowManager", Manager::Absent, FocusGoneWithAClosedWindow },
    { "FocusGoneWithAClosedWindow_Openbox", Manager::Openbox, FocusGoneWithAClosedWindow },
    { "WindowManagerStartedAfterIt", Manager::Absent, WindowManagerStartedAfterIt },
};

class FocusTest : public testing::TestWithParam<FocusLoss> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.WaitForScreen(Solid(red)));
        const auto found = desktop.WaitForMappedWindow();
        ASSERT_TRUE(found) << "the program's window was not mapped";
        window = *found;
        // Red shows before the manager has handed the new window the focus.
        ASSERT_TRUE(WaitUntil([&] { return FocusSettledOn(desktop, window); })) << "the window did not get the focus";
        desktop.client.TapKey(XK_space);
        ASSERT_TRUE(desktop.WaitForScreen(Solid(green)));
        GetParam().takeAway(desktop, window);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(desktop.WaitForScreen(Solid(green))) << "the program's screen did not come back";
    }

    ProgramOnDesktop desktop { { .size = screenSize, .manager = GetParam().manager, .server = {}, .program = {} } };
    Window window = 0;
};

INSTANTIATE_TEST_SUITE_P(Losses, FocusTest, testing::ValuesIn(focusLosses),
    [](const testing::TestParamInfo<FocusLoss>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(FocusTest, SpaceAndEscapeWorkAgainWithoutAClick)
{
    // A key pressed while the focus is on its way back goes where the focus is at that moment,
    // whatever a program does: the keys are pressed once it is back, as a person would see it.
    EXPECT_TRUE(WaitUntil([&] { return FocusSettledOn(desktop, window); })) << "the focus did not come back";
    desktop.client.TapKey(XK_space);
    EXPECT_TRUE(desktop.WaitForScreen(Solid(blue))) << "Space did not reach the program";
    desktop.client.TapKey(XK_Escape);
    EXPECT_TRUE(desktop.program->EndsWith(ExitStatus::Code(0))) << "Escape did not reach the program";
}

TEST_P(FocusTest, AClickStillAdvancesOnce)
{
    desktop.client.ClickButton(1);
    EXPECT_TRUE(desktop.WaitForScreen(Solid(blue))) << "the click did not advance";
    EXPECT_TRUE(desktop.KeepsScreen(Solid(blue))) << "the click advanced more than once";
    desktop.client.TapKey(XK_space);
    EXPECT_TRUE(desktop.WaitForScreen(Solid(black)));
    desktop.client.PressButton(3);
    EXPECT_TRUE(desktop.program->EndsWith(ExitStatus::Code(0)));
}

namespace {

// A window of the test's own that no manager takes in hand, mapped over part of the screen at
// once; destroyed with this.
class UnmanagedWindow {
public:
    UnmanagedWindow(XClient& client, Rect area, Rgb colour)
        : display_(client.Raw())
    {
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = colour; // the server's visual here is 8 bits a channel in RGB order
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), area.x, area.y,
            static_cast<unsigned>(area.size.width), static_cast<unsigned>(area.size.height), 0, CopyFromParent,
            InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display_, window_);
        XSync(display_, False);
    }
    ~UnmanagedWindow()
    {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }
    UnmanagedWindow(const UnmanagedWindow&) = delete;
    UnmanagedWindow& operator=(const UnmanagedWindow&) = delete;

private:
    Display* display_;
    Window window_;
};

// Names a window active on the root, as a window manager does (None: no window).
void SetActiveWindow(XClient& client, Window window)
{
    Display* display = client.Raw();
    const long active = static_cast<long>(window);
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW,
        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&active), 1);
    XSync(display, False);
}

} // namespace

// The manager names no active window while the focus is still on another window, and then
// moves the focus to its own window, which tells the program nothing: only a program that
// looks at the focus again finds that nobody holds it now. The test plays the manager itself
// (openbox is stopped meanwhile), so that each step comes in this order.
TEST(FocusLookedAtAgainTest, AFocusPassingThroughAnotherWindowToNobodyIsTakenBack)
{
    ProgramOnDesktop desktop { { .size = screenSize, .manager = Manager::Openbox, .server = {}, .program = {} } };
    ASSERT_TRUE(desktop.WaitForScreen(Solid(red)));
    const auto window = desktop.WaitForMappedWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitUntil([&] { return FocusIsOn(desktop.client, *window); })) << "the program did not take the focus";
    Advance(desktop.client, model::advancesToPattern);
    const ScreenImage pattern = PatternImage(screenSize, screenSize);
    ASSERT_TRUE(desktop.WaitForScreen(SameAs(pattern)));
    const Window managersOwn = WindowManagerWindow(desktop.client);
    ASSERT_NE(managersOwn, None);

    {
        const Suspended openbox(desktop.manager->Pid());
        OtherWindow onItsWay(desktop.client);
        XSetInputFocus(desktop.client.Raw(), onItsWay.Id(), RevertToPointerRoot, CurrentTime);
        SetActiveWindow(desktop.client, None);
        // The program handles its events in order: once it has drawn again what this window
        // covered, it has seen that no window is active, and found the focus on another.
        {
            const UnmanagedWindow cover(
                desktop.client, { 0, 0, { screenSize.width / 2, screenSize.height / 2 } }, 0x123456);
        }
        ASSERT_TRUE(desktop.WaitForScreen(SameAs(pattern))) << "the program did not draw the uncovered part again";
        XSetInputFocus(desktop.client.Raw(), managersOwn, RevertToPointerRoot, CurrentTime);
        XSync(desktop.client.Raw(), False);
        EXPECT_TRUE(WaitUntil([&] { return FocusIsOn(desktop.client, *window); }))
            << "the program did not take back the focus nobody holds";
    }
    desktop.client.TapKey(XK_space);
    EXPECT_TRUE(desktop.WaitForScreen(Solid(red))) << "Space did not reach the program";
    desktop.client.TapKey(XK_Escape);
    EXPECT_TRUE(desktop.program->EndsWith(ExitStatus::Code(0)));
}

// A window that took the focus closes, and the manager names it active still (it has not
// handled its going yet) while it keeps the focus on a window of its own: nobody holds the
// focus, and the program takes it back.
TEST(FocusLookedAtAgainTest, AWindowNamedActiveAfterItClosedHoldsNoFocus)
{
    ProgramOnDesktop desktop { { .size = screenSize, .manager = Manager::Openbox, .server = {}, .program = {} } };
    ASSERT_TRUE(desktop.WaitForScreen(Solid(red)));
    const auto window = desktop.WaitForMappedWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitUntil([&] { return FocusSettledOn(desktop, *window); })) << "the program did not take the focus";
    const Window managersOwn = WindowManagerWindow(desktop.client);
    ASSERT_NE(managersOwn, None);

    {
        const Suspended openbox(desktop.manager->Pid());
        std::optional<OtherWindow> closing;
        closing.emplace(desktop.client);
        const Window closed = closing->Id();
        XSetInputFocus(desktop.client.Raw(), closed, RevertToPointerRoot, CurrentTime);
        SetActiveWindow(desktop.client, closed);
        ASSERT_TRUE(WaitUntil([&] { return FocusIsOn(desktop.client, closed); }));
        XSetInputFocus(desktop.client.Raw(), managersOwn, RevertToPointerRoot, CurrentTime);
        closing.reset();
        SetActiveWindow(desktop.client, closed);
        EXPECT_TRUE(WaitUntil([&] { return FocusIsOn(desktop.client, *window); }))
            << "the program did not take back the focus nobody holds";
    }
    desktop.client.TapKey(XK_space);
    EXPECT_TRUE(desktop.WaitForScreen(Solid(green))) << "Space did not reach the program";
    desktop.client.TapKey(XK_Escape);
    EXPECT_TRUE(desktop.program->EndsWith(ExitStatus::Code(0)));
}
