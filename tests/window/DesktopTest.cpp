// The program under the desktops people run on X11 (GNOME's mutter, KDE's kwin_x11, Xfce with
// and without its compositor, i3, awesome, fluxbox, icewm, picom beside openbox, openbox alone),
// with one monitor and with two RandR monitors, read back from the X server:
// - the window covers exactly the monitor under the pointer through the whole ring, with no bar
//   or panel over it and nothing off the screen, the pointer hidden; Escape ends it with status 0
//   and the pointer back;
// - under a compositing desktop the first screen comes without a fade, and where the compositor
//   lets a window bypass it, its pixels reach the screen by themselves: with the compositor
//   stopped, Space still changes what the screen shows (picom with its defaults lets none);
// - its monitor deleted and defined again elsewhere while it runs, it ends on that monitor.
// One X server and desktop serve all the cases of a desktop and layout (ctest runs each such
// pair as one test, see CMakeLists.txt), each case with a run of the program of its own.

#include "harness/Desktop.h"
#include "harness/DesktopTools.h"
#include "harness/DummyXorgServer.h"
#include "harness/ExpectedScreens.h"
#include "harness/Monitors.h"
#include "harness/WindowControl.h"
#include "harness/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace window_test;

namespace {

struct Layout {
    const char* name;
    std::vector<Rect> monitors; // empty: the server's own, one monitor over the whole screen
    ScreenSize screen;
    Rect underPointer;
    bool realOutputs = false; // two outputs of a dummy Xorg (as root), rather than Xvfb
};

const Layout oneMonitor { "OneMonitor", {}, { 1024, 768 }, { 0, 0, { 1024, 768 } } };
// The pointer on the second monitor, which is neither the primary one nor the size of the
// first, and is away from the top edge: a window on the wrong monitor, sized by the other or
// left where a manager first put it shows.
const Rect monitorA { 0, 0, { 640, 480 } };
const Rect monitorB { 640, 60, { 480, 360 } };
const Layout twoMonitors { "TwoMonitors", { monitorA, monitorB }, { 1120, 480 }, monitorB };
// Where monitor B is defined again: moved up, and still holding the pointer (its middle).
const Rect monitorBMoved { 640, 0, { 480, 360 } };
// Two monitors as most machines have them, each an output with a CRTC of its own, which every
// manager sees as two; the pointer on the second.
const Layout twoOutputs { "TwoOutputs", { dummyFirstOutput, dummySecondOutput }, { 2048, 1024 }, dummySecondOutput,
    true };

// Where a manager keeps the window, with two RandR monitors on one output, when it does not let
// it be on the monitor under the pointer whatever the program asks (it asks for that monitor by
// its index, moves the window there, and leaves the full-screen state and places itself where
// that gets it there). Empty: exactly on that monitor.
struct KeptElsewhere {
    Rect place;
    bool drawn = true;           // false: nothing draws the window's pixels there
    bool orOnTheMonitor = false; // depending on the order in which the manager sees the changes
};

std::optional<KeptElsewhere> WhereKept(
    DesktopKind kind, const Layout& layout, const Rect& monitor, bool monitorDefinedAgain)
{
    if (&layout != &twoMonitors)
        return std::nullopt;
    switch (kind) {
    case DesktopKind::Awesome:
        // awesome 4.3 shows the new full-screen window on B, then moves it to A itself; full screen
        // it lays it out on A alone, and out of the state it keeps it below B's bar.
        return KeptElsewhere { monitorA };
    case DesktopKind::I3:
        // i3 moves the workspace of a monitor that goes (with the window) to another one, and
        // gives B a new empty workspace when it comes back; it ignores where a full-screen window
        // asks to be, and tiles it on A out of the state. Where i3 sees B back before it has
        // moved the workspace, the window stays on B.
        if (monitorDefinedAgain)
            return KeptElsewhere { monitorA, true, true };
        return std::nullopt;
    case DesktopKind::Xfce:
        // xfwm4's compositor draws monitor A alone: B shows the root's background, whatever
        // window is there. The window is exactly on B, drawn by nobody.
        return KeptElsewhere { monitor, false };
    default:
        return std::nullopt;
    }
}

struct DesktopCase {
    DesktopKind kind;
    const Layout* layout;
    friend bool operator==(const DesktopCase&, const DesktopCase&) = default;
    friend void PrintTo(const DesktopCase& c, std::ostream* out) { *out << Describe(c.kind) << " " << c.layout->name; }
};

std::string CaseName(const testing::TestParamInfo<DesktopCase>& info)
{
    return Describe(info.param.kind) + "_" + info.param.layout->name;
}

constexpr DesktopKind allDesktops[] = { DesktopKind::Openbox, DesktopKind::PicomBesideOpenbox,
    DesktopKind::PicomUnredirectingBesideOpenbox, DesktopKind::Mutter, DesktopKind::KWin, DesktopKind::Xfce,
    DesktopKind::XfceWithoutCompositor, DesktopKind::I3, DesktopKind::Awesome, DesktopKind::Fluxbox, DesktopKind::IceWM,
    DesktopKind::Marco, DesktopKind::Metacity, DesktopKind::Compiz, DesktopKind::Budgie, DesktopKind::Enlightenment,
    DesktopKind::Muffin, DesktopKind::XMonad, DesktopKind::XfwmWithTint2, DesktopKind::KWinWithTint2,
    DesktopKind::OpenboxWithTint2 };

std::vector<DesktopCase> Cases(const std::vector<const Layout*>& layouts, bool (*desktopCounts)(DesktopKind) = nullptr)
{
    std::vector<DesktopCase> cases;
    for (const DesktopKind kind : allDesktops)
        if (!desktopCounts || desktopCounts(kind))
            for (const Layout* layout : layouts)
                cases.push_back({ kind, layout });
    return cases;
}

// The X server, the test's connection and the desktop that the cases of one desktop and layout
// share.
struct Session {
    explicit Session(const DesktopCase& c)
        : server(StartServer(*c.layout))
        , display(server->DisplayName())
    {
        underPointer = c.layout->underPointer;
        if (c.layout->realOutputs)
            TurnOnBothOutputs(display);
        client = std::make_unique<XClient>(display); // which learns the screen's size as it is now
        if (!c.layout->realOutputs && !c.layout->monitors.empty())
            DefineMonitors(*client, c.layout->monitors);
        desktop = std::make_unique<Desktop>(c.kind, display);
        if (c.layout->realOutputs) {
            // Mutter and its kin lay the outputs out anew by their own defaults as they start
            // (side by side, each at its preferred mode): the test takes the outputs where the
            // desktop put them, the pointer on the right one.
            std::vector<Rect> listed;
            if (!WaitUntil([&] { return (listed = ListMonitors(*client)).size() == 2; }))
                throw std::runtime_error("the server does not list a monitor for each output");
            if (!WaitUntilSettled())
                throw std::runtime_error(Describe(c.kind) + " kept changing the screen");
            client = std::make_unique<XClient>(display);
            listed = ListMonitors(*client);
            if (listed.size() != 2)
                throw std::runtime_error("the desktop turned an output off");
            underPointer = listed[0].x > listed[1].x ? listed[0] : listed[1];
        }
        // A compositor paints the desktop's background, and a panel its contents, a moment after
        // they have announced themselves.
        if (!WaitUntilSettled())
            throw std::runtime_error(Describe(c.kind) + " kept changing the screen");
    }

    // Until the screen has shown the same pixels in several captures in a row.
    bool WaitUntilSettled()
    {
        constexpr int capturesInARow = 5;
        ScreenImage last = client->CaptureScreen();
        int same = 1;
        return WaitUntil([&] {
            ScreenImage now = client->CaptureScreen();
            same = MatchesImage(now, last) ? same + 1 : 1;
            last = std::move(now);
            return same >= capturesInARow;
        });
    }

    // Xvfb, or a dummy Xorg with both outputs on.
    struct Server {
        virtual ~Server() = default;
        [[nodiscard]] virtual std::string DisplayName() const = 0;
    };
    template <typename Kind> struct ServerOf final : Server {
        explicit ServerOf(ScreenSize size)
            : server(size)
        {
        }
        [[nodiscard]] std::string DisplayName() const override { return server.DisplayName(); }
        Kind server;
    };
    static std::unique_ptr<Server> StartServer(const Layout& layout)
    {
        if (!layout.realOutputs)
            return std::make_unique<ServerOf<XvfbServer>>(layout.screen);
        return std::make_unique<ServerOf<DummyXorgServer>>(layout.screen);
    }

    std::unique_ptr<Server> server;
    std::string display;
    std::unique_ptr<XClient> client;
    Rect underPointer; // the layout's, or on two outputs the right one where the desktop put it
    std::unique_ptr<Desktop> desktop;
};

std::unique_ptr<Session> sharedSession;

// Ends the shared session: a desktop that leaves a process of its session running, or its
// folder, fails.
void EndSharedSession()
{
    if (!sharedSession)
        return;
    const std::string desktop = Describe(sharedSession->desktop->Kind());
    const std::string left = sharedSession->desktop->Stop();
    sharedSession.reset();
    EXPECT_EQ(left, "") << desktop << " left this behind once stopped";
}

class SharedSessionEnd : public testing::Environment {
public:
    void TearDown() override { EndSharedSession(); }
};
const auto* const sharedSessionEnd = testing::AddGlobalTestEnvironment(new SharedSessionEnd);

// A desktop that did not come up fails every case at once, without being started again.
Session& SessionFor(const DesktopCase& c)
{
    std::unique_ptr<Session>& session = sharedSession;
    static std::optional<DesktopCase> current;
    static std::string failure;
    if (current != c) {
        EndSharedSession();
        current = c;
        failure.clear();
        try {
            session = std::make_unique<Session>(c);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (!session)
        throw std::runtime_error(failure);
    return *session;
}

class DesktopFixture : public testing::TestWithParam<DesktopCase> {
protected:
    void SetUp() override
    {
        if (GetParam().layout->realOutputs)
            if (const std::string why = DummyXorgServer::WhyNot(); !why.empty())
                GTEST_SKIP() << why;
        session = &SessionFor(GetParam());
        monitor = session->underPointer;
        client().MovePointer(monitor.x + monitor.size.width / 2, monitor.y + monitor.size.height / 2);
    }

    XClient& client() { return *session->client; }
    Desktop& desktop() { return *session->desktop; }

    // A compositor draws the screen a frame or two behind the server: the last case's window can
    // still show after it has gone (marco 1.26 draws a window that closed at once after its map
    // once more, then the desktop). A case's program starts once the screen has settled on
    // something other than its red, so that the red a case sees is its own program's.
    std::unique_ptr<ProgramUnderTest> StartProgram()
    {
        if (Composites(desktop().Kind())) {
            const auto redOnTheMonitor = [&] { return IsSolid(Crop(client().CaptureScreen(), monitor), red); };
            if (!WaitUntil([&] { return !redOnTheMonitor() && session->WaitUntilSettled() && !redOnTheMonitor(); }))
                throw std::runtime_error("the last case's red screen stayed");
        }
        return std::make_unique<ProgramUnderTest>(session->display);
    }

    // The screen after that many advances on exactly area (the monitor), whatever the desktop
    // shows around it.
    static ScreenCheck OnArea(Rect area, long advances)
    {
        return [area, check = ScreenAfter(advances, area.size)](
                   const ScreenImage& image) { return check(Crop(image, area)); };
    }

    testing::AssertionResult Shows(ProgramUnderTest& program, long advances, std::optional<Rect> area = {})
    {
        testing::AssertionResult shown = WaitForScreenOf(program, client(), OnArea(area.value_or(monitor), advances));
        if (!shown)
            shown << "\n" << Describe(desktop().Kind()) << " printed:\n" << desktop().Log();
        return shown;
    }

    // For a window that nothing draws: it comes to place and stays there, and goes on Escape.
    testing::AssertionResult ShowsNowhereAndStaysAt(ProgramUnderTest& program, const Rect& place)
    {
        std::optional<Window> window;
        if (!WaitUntil([&] { return (window = FindProgramWindow(client())).has_value(); }))
            return testing::AssertionFailure() << "no window";
        Rect seen {};
        if (!WaitUntil([&] { return (seen = PlaceOnScreen(client(), *window)) == place; }))
            return testing::AssertionFailure() << "the window is at " << Describe(seen);
        client().TapKey(XK_space);
        if (!KeepsScreenOf(program, client(), [&](const ScreenImage&) {
                return testing::AssertionResult(PlaceOnScreen(client(), *window) == place);
            }))
            return testing::AssertionFailure() << "the window did not stay at " << Describe(place);
        return EndsOnEscape(program);
    }

    // Red may show before the focus has come to the window (a manager settling it after the
    // last case's window went): a key pressed meanwhile goes elsewhere, as a person would see.
    bool HasTheFocus()
    {
        return WaitUntil([&] {
            const auto window = FindProgramWindow(client());
            return window && FocusedWindow(client()) == *window;
        });
    }

    testing::AssertionResult EndsOnEscape(ProgramUnderTest& program)
    {
        client().TapKey(XK_Escape);
        testing::AssertionResult ended = program.EndsWith(ExitStatus::Code(0));
        if (!ended)
            return ended;
        if (!WaitUntil([&] { return !FindProgramWindow(client()); }))
            return testing::AssertionFailure() << "the window stayed after the program ended";
        if (!WaitUntil([&] { return !client().PointerImageIsBlank(); }))
            return testing::AssertionFailure() << "the pointer stayed hidden after the program ended";
        return testing::AssertionSuccess();
    }

    Session* session = nullptr;
    Rect monitor;
};

class DesktopRingTest : public DesktopFixture { };
class DesktopCloseTest : public DesktopFixture { };
class DesktopPanelTest : public DesktopFixture { };
class DesktopFadeTest : public DesktopFixture { };
class DesktopCompositorTest : public DesktopFixture { };
class DesktopMonitorChangeTest : public DesktopFixture { };

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopRingTest, testing::ValuesIn(Cases({ &oneMonitor, &twoMonitors })), CaseName);
INSTANTIATE_TEST_SUITE_P(Desktops, DesktopCloseTest, testing::ValuesIn(Cases({ &oneMonitor })), CaseName);

// The desktops where the window is one the manager does not manage: nothing but the program
// keeps it above a panel mapped or restacked after it.
bool LeavesTheWindowUnmanaged(DesktopKind kind)
{
    switch (kind) {
    case DesktopKind::Mutter:
    case DesktopKind::Xfce:
    case DesktopKind::Marco:
    case DesktopKind::Metacity:
    case DesktopKind::Budgie:
    case DesktopKind::Muffin:
    case DesktopKind::XMonad:
        return true;
    default:
        return false;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopPanelTest, testing::ValuesIn(Cases({ &oneMonitor }, LeavesTheWindowUnmanaged)), CaseName);

// The managers whose default key bindings close the focused window with Alt+F4 (i3's and
// awesome's close keys are others), and where the window is one no manager manages, the
// program itself, as the manager would.
bool ClosesOnAltF4(DesktopKind kind) { return kind != DesktopKind::I3 && kind != DesktopKind::Awesome; }
// Enlightenment 0.25 fades in every new window, managed or not (130 ms for the program's, where a
// managed one takes 230 ms, through white): nothing a window can ask keeps it from that. awesome
// does not composite, but shows pixels of its own where it first lays a new full-screen window out
// elsewhere: below its bar, which marks the window's tag as it comes, or with a titlebar.
bool ShowsANewWindowAtOnce(DesktopKind kind)
{
    return (Composites(kind) && kind != DesktopKind::Enlightenment) || kind == DesktopKind::Awesome;
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopFadeTest, testing::ValuesIn(Cases({ &oneMonitor }, ShowsANewWindowAtOnce)), CaseName);
INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopCompositorTest, testing::ValuesIn(Cases({ &oneMonitor }, LetsAWindowBypassIt)), CaseName);
// Not under Xfce: xfwm4 makes a full-screen window full screen on A alone, and keeps one out of
// the state clear of the panel's strut across the top of the screen, where B is defined again
// (under its compositor, drawn by nobody either way).
bool KeepsAWindowOnAMonitorDefinedAgain(DesktopKind kind)
{
    return kind != DesktopKind::Xfce && kind != DesktopKind::XfceWithoutCompositor
        && kind != DesktopKind::XfwmWithTint2;
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopMonitorChangeTest,
    testing::ValuesIn(Cases({ &twoMonitors }, KeepsAWindowOnAMonitorDefinedAgain)), CaseName);

// On two real outputs: the managers that lay windows out by their outputs, and so may put a
// full-screen or unmanaged window elsewhere or leave it redirected there (muffin with two
// monitors did).
bool RunsOnTwoOutputs(DesktopKind kind)
{
    switch (kind) {
    case DesktopKind::Mutter:
    case DesktopKind::KWin:
    case DesktopKind::Xfce:
    case DesktopKind::XfceWithoutCompositor:
    case DesktopKind::Marco:
    case DesktopKind::Budgie:
    case DesktopKind::Muffin:
        return true;
    default:
        return false;
    }
}
bool LetsAWindowBypassItOnTwoOutputs(DesktopKind kind) { return RunsOnTwoOutputs(kind) && LetsAWindowBypassIt(kind); }

INSTANTIATE_TEST_SUITE_P(
    Outputs, DesktopRingTest, testing::ValuesIn(Cases({ &twoOutputs }, RunsOnTwoOutputs)), CaseName);
INSTANTIATE_TEST_SUITE_P(Outputs, DesktopCompositorTest,
    testing::ValuesIn(Cases({ &twoOutputs }, LetsAWindowBypassItOnTwoOutputs)), CaseName);

} // namespace

TEST_P(DesktopRingTest, TheWholeRingCoversExactlyTheMonitorUnderThePointer)
{
    const auto program = StartProgram();
    if (const auto kept = WhereKept(desktop().Kind(), *GetParam().layout, monitor, false)) {
        if (kept->drawn)
            monitor = kept->place;
        else {
            EXPECT_TRUE(ShowsNowhereAndStaysAt(*program, kept->place));
            return;
        }
    }
    ASSERT_TRUE(Shows(*program, 0)) << "the first screen";
    const auto window = WaitForProgramWindow(client());
    ASSERT_TRUE(window);
    // A manager may move a window again after it first showed it (awesome, under its bar), and
    // the program puts it back: once the screen has settled, the red screen is exact on the
    // monitor and stays put.
    ASSERT_TRUE(session->WaitUntilSettled());
    ASSERT_TRUE(Shows(*program, 0)) << "the first screen, once the desktop settled";
    EXPECT_TRUE(KeepsScreenOf(*program, client(), OnArea(monitor, 0))) << "the first screen did not stay";
    EXPECT_EQ(PlaceOnScreen(client(), *window), monitor) << "the window is not exactly on the monitor";
    // Over the window; kept on another monitor, the pointer is over what the desktop shows there.
    if (monitor == session->underPointer) {
        EXPECT_TRUE(WaitUntil([&] { return client().PointerImageIsBlank(); })) << "the pointer is not hidden";
    }
    ASSERT_TRUE(HasTheFocus()) << "the window did not get the focus";
    for (long advances = 1; advances <= model::ringLength; ++advances) {
        client().TapKey(XK_space);
        ASSERT_TRUE(Shows(*program, advances)) << "after " << advances << " advances";
    }
    EXPECT_TRUE(EndsOnEscape(*program));
}

// The desktop's own ways to close a window end the program as Escape does, also where the
// window is one the manager does not manage: the manager's close key, and a request to close it
// by its ID (`wmctrl -i -c`, as a pager or a script sends it).
TEST_P(DesktopCloseTest, TheDesktopsCloseEndsItAsEscapeDoes)
{
    const auto closeWith = [&](const char* way, const std::function<void(Window)>& close) {
        const auto program = StartProgram();
        ASSERT_TRUE(Shows(*program, 0)) << way;
        ASSERT_TRUE(HasTheFocus()) << way << ": the window did not get the focus";
        const auto window = FindProgramWindow(client());
        ASSERT_TRUE(window);
        close(*window);
        EXPECT_TRUE(program->EndsWith(ExitStatus::Code(0))) << way;
        EXPECT_TRUE(WaitUntil([&] { return !client().PointerImageIsBlank(); }))
            << way << ": the pointer stayed hidden after the program ended";
    };
    if (ClosesOnAltF4(desktop().Kind()))
        closeWith("Alt+F4", [&](Window) {
            client().PressKey(XK_Alt_L);
            client().TapKey(XK_F4);
            client().ReleaseKey(XK_Alt_L);
        });
    closeWith("wmctrl -c", [&](Window window) {
        std::ostringstream id;
        id << "0x" << std::hex << window;
        RunTool({ "/usr/bin/wmctrl", "-i", "-c", id.str() }, session->display);
    });
}

// A panel started, or restacked by a manager started again (`mutter --replace`), after the
// program comes over it: the window goes back above it. (Over an ordinary window opened then it
// does not go: mutter and its kin keep every window they manage under an unmanaged one
// themselves.)
TEST_P(DesktopPanelTest, ThePanelsStayUnderTheWindow)
{
    const auto program = StartProgram();
    ASSERT_TRUE(Shows(*program, 0));
    ASSERT_TRUE(HasTheFocus()) << "the window did not get the focus";
    Display* display = client().Raw();
    const auto windowOfTheTest = [&](int x, int y, int width, int height, bool panel) {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y,
            static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0x0000FF);
        if (panel) {
            const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
            XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
        }
        XMapRaised(display, window);
        XSync(display, False);
        return window;
    };
    const Window panel = windowOfTheTest(monitor.x, monitor.y + monitor.size.height - 30, monitor.size.width, 30, true);
    // The panel shows over the window until the program has seen it and gone back above it, and a
    // compositor may draw that a frame or two late (marco 1.26 the panel over the window after
    // a red frame from before the panel): what counts is where the screen settles, and that it
    // stays there.
    ASSERT_TRUE(session->WaitUntilSettled()) << "the window and the panel kept changing places";
    EXPECT_TRUE(Shows(*program, 0)) << "the panel stayed over the window";
    // A compositor that lets the window bypass it draws it itself while the panel is over it, and
    // lets it go again once it is on top, one frame of the compositor's own on the way: the screen
    // stays from then on.
    if (LetsAWindowBypassIt(desktop().Kind())) {
        const auto window = FindProgramWindow(client());
        ASSERT_TRUE(window);
        EXPECT_TRUE(WaitUntil([&] { return !DrawnThroughACompositor(client(), *window); }))
            << "the window stays redirected above the panel";
    }
    EXPECT_TRUE(KeepsScreenOf(*program, client(), OnArea(monitor, 0))) << "the window did not stay above the panel";
    XDestroyWindow(display, panel);
    XSync(display, False);
    // A manager may have given the panel the focus, and gives it back as the panel goes.
    ASSERT_TRUE(HasTheFocus()) << "the window did not get the focus back";
    EXPECT_TRUE(EndsOnEscape(*program));
}

// A redirected window reaches the screen only when the compositor draws it: stopped, the
// compositor draws nothing, and the screen goes on following only a window that bypasses it.
TEST_P(DesktopCompositorTest, TheScreenFollowsWithTheCompositorStopped)
{
    const auto program = StartProgram();
    ASSERT_TRUE(Shows(*program, 0));
    ASSERT_TRUE(HasTheFocus()) << "the window did not get the focus";
    client().TapKey(XK_space);
    ASSERT_TRUE(Shows(*program, 1));
    const std::optional<pid_t> compositor = desktop().CompositorPid();
    ASSERT_TRUE(compositor);
    // Enlightenment lets a window bypass it once it has faded it in.
    const auto window = FindProgramWindow(client());
    ASSERT_TRUE(window);
    EXPECT_TRUE(WaitUntil([&] { return !DrawnThroughACompositor(client(), *window); }))
        << "the window stays redirected";
    {
        const Suspended stopped(*compositor);
        for (long advances = 2; advances <= 3; ++advances) {
            client().TapKey(XK_space);
            EXPECT_TRUE(Shows(*program, advances))
                << "with the compositor stopped, after " << advances << " advances: the window goes through it";
        }
    }
    client().TapKey(XK_space);
    EXPECT_TRUE(Shows(*program, 4)) << "with the compositor running again";
    EXPECT_TRUE(EndsOnEscape(*program));
}

// A compositor that draws a new window itself fades it in from the desktop: the screens it
// shows meanwhile are blends of the two. Every capture from the start to the first full red
// screen shows, at each pixel of the monitor, what was there before or red.
TEST_P(DesktopFadeTest, TheFirstScreenComesWithoutAFade)
{
    // A compositor shows the last case's red screen until it has drawn what was under it.
    ASSERT_TRUE(WaitUntil([&] { return !IsSolid(Crop(client().CaptureScreen(), monitor), red); }));
    // One that has drawn nothing yet (mutter, kwin_x11: the screen still shows the root's
    // background) paints its own background where it first draws a window: a window of the
    // test's own over the monitor, one it manages and one it does not, is shown and taken away
    // first.
    for (const bool managed : { true, false }) {
        Display* display = client().Raw();
        XSetWindowAttributes attributes {};
        attributes.override_redirect = managed ? False : True;
        const Window first = XCreateWindow(display, DefaultRootWindow(display), monitor.x, monitor.y,
            static_cast<unsigned>(monitor.size.width), static_cast<unsigned>(monitor.size.height), 0, CopyFromParent,
            InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        XMapWindow(display, first);
        XSync(display, False);
        ASSERT_TRUE(session->WaitUntilSettled());
        XDestroyWindow(display, first);
        XSync(display, False);
        ASSERT_TRUE(session->WaitUntilSettled());
    }
    ASSERT_TRUE(session->WaitUntilSettled());
    const ScreenImage before = Crop(client().CaptureScreen(), monitor);
    const auto program = StartProgram();
    const Deadline deadline { patience };
    for (;;) {
        const ScreenImage now = Crop(client().CaptureScreen(), monitor);
        long reds = 0;
        for (int y = 0; y < now.Height(); ++y)
            for (int x = 0; x < now.Width(); ++x) {
                const Rgb pixel = now.At(x, y);
                if (pixel == red)
                    ++reds;
                else
                    ASSERT_EQ(pixel, before.At(x, y))
                        << "at (" << x << ", " << y << ") of the monitor, on the way to red: "
                        << "neither red nor what was there before" << SaveForInspection(now);
            }
        if (reds == static_cast<long>(now.Width()) * now.Height())
            break;
        ASSERT_TRUE(program->IsRunning());
        ASSERT_FALSE(deadline.Passed()) << "the screen did not turn red";
    }
    ASSERT_TRUE(HasTheFocus()) << "the window did not get the focus";
    EXPECT_TRUE(EndsOnEscape(*program));
}

// `xrandr --delmonitor B`, then `xrandr --setmonitor B` elsewhere: for a moment the program's
// monitor is gone, and then it is back in another place.
TEST_P(DesktopMonitorChangeTest, ItStaysOnItsMonitorWhenTheMonitorIsDefinedAgainElsewhere)
{
    struct LayoutBack {
        ~LayoutBack() { DefineMonitors(client, twoMonitors.monitors); }
        XClient& client;
    } layoutBack { client() }; // for the cases that follow on this server

    const auto program = StartProgram();
    const Rect before
        = WhereKept(desktop().Kind(), twoMonitors, monitor, false).value_or(KeptElsewhere { monitor }).place;
    // The monitors change only once the program has read them and listens for their changes: its
    // window is made where it read them and named before it is mapped. The red alone may be the
    // last case's window, still drawn by a compositor that lags behind its unmap.
    std::optional<Window> shown;
    Rect seenBefore {};
    ASSERT_TRUE(WaitUntil([&] {
        shown = FindProgramWindow(client());
        return shown && IsMapped(client(), *shown) && (seenBefore = PlaceOnScreen(client(), *shown)) == before;
    })) << "the window is at "
        << Describe(seenBefore);
    ASSERT_TRUE(Shows(*program, 0, before));
    DeleteMonitor(client(), 'B');
    AddMonitor(client(), 'B', monitorBMoved);
    const auto kept = WhereKept(desktop().Kind(), twoMonitors, monitorBMoved, true);
    Rect after = kept.value_or(KeptElsewhere { monitorBMoved }).place;
    // The manager may take the window in hand again as the monitors change: looked for until it is there.
    std::optional<Window> window;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindProgramWindow(client())).has_value(); }));
    if (kept && kept->orOnTheMonitor) {
        Rect seen {};
        ASSERT_TRUE(WaitUntil([&] {
            seen = PlaceOnScreen(client(), *window);
            return seen == after || seen == monitorBMoved;
        })) << "the window ends at "
            << Describe(seen);
        after = seen;
    }
    // compiz 0.8 draws only the monitors it found as it started, for every window alike (an
    // ordinary full-screen one is not moved there either, and a window of the test's own at the
    // monitor's new place is not drawn at all): of the window on the new place, only what lies
    // inside the old one is on the screen. `compiz --replace` finds the monitors as they are now.
    if (desktop().Kind() == DesktopKind::Compiz) {
        const Rect drawn { after.x, monitor.y, { after.size.width, after.y + after.size.height - monitor.y } };
        const Rect undrawn { after.x, after.y, { after.size.width, monitor.y - after.y } };
        Rect place {};
        EXPECT_TRUE(WaitUntil([&] { return (place = PlaceOnScreen(client(), *window)) == after; }))
            << "the window ends at " << Describe(place);
        EXPECT_TRUE(Shows(*program, 0, drawn)) << "the first screen is not on the monitor's new place";
        for (long advances = 1; advances <= model::ringLength; ++advances)
            client().TapKey(XK_space);
        EXPECT_TRUE(Shows(*program, model::ringLength, drawn)) << "after a lap";
        EXPECT_FALSE(IsSolid(Crop(client().CaptureScreen(), undrawn), red))
            << "compiz now draws the whole monitor defined again: it no longer needs a case of its own";
        EXPECT_TRUE(EndsOnEscape(*program));
        return;
    }
    EXPECT_TRUE(Shows(*program, 0, after)) << "the first screen is not on the monitor's new place";
    // A manager may first make the window full screen over more than the monitor (the red then
    // covers the new place too) before the program puts it there: the place settles a moment later.
    Rect place {};
    EXPECT_TRUE(WaitUntil([&] { return (place = PlaceOnScreen(client(), *window)) == after; }))
        << "the window ends at " << Describe(place);
    for (long advances = 1; advances <= model::ringLength; ++advances)
        client().TapKey(XK_space);
    EXPECT_TRUE(Shows(*program, model::ringLength, after)) << "after a lap";
    EXPECT_TRUE(EndsOnEscape(*program));
}
