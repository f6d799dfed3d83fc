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
#include "harness/ExpectedScreens.h"
#include "harness/Monitors.h"
#include "harness/WindowControl.h"
#include "harness/XvfbServer.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using namespace window_test;

namespace {

struct Layout {
    const char* name;
    std::vector<Rect> monitors; // empty: the server's own, one monitor over the whole screen
    ScreenSize screen;
    Rect underPointer;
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

constexpr DesktopKind allDesktops[]
    = { DesktopKind::Openbox, DesktopKind::PicomBesideOpenbox, DesktopKind::PicomUnredirectingBesideOpenbox,
          DesktopKind::Mutter, DesktopKind::KWin, DesktopKind::Xfce, DesktopKind::XfceWithoutCompositor,
          DesktopKind::I3, DesktopKind::Awesome, DesktopKind::Fluxbox, DesktopKind::IceWM };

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
        : server(c.layout->screen)
        , client(server.DisplayName())
    {
        if (!c.layout->monitors.empty())
            DefineMonitors(client, c.layout->monitors);
        desktop = std::make_unique<Desktop>(c.kind, server.DisplayName());
        // A compositor paints the desktop's background, and a panel its contents, a moment after
        // they have announced themselves.
        if (!WaitUntilSettled())
            throw std::runtime_error(Describe(c.kind) + " kept changing the screen");
    }

    // Until the screen has shown the same pixels in several captures in a row.
    bool WaitUntilSettled()
    {
        constexpr int capturesInARow = 5;
        ScreenImage last = client.CaptureScreen();
        int same = 1;
        return WaitUntil([&] {
            ScreenImage now = client.CaptureScreen();
            same = MatchesImage(now, last) ? same + 1 : 1;
            last = std::move(now);
            return same >= capturesInARow;
        });
    }

    XvfbServer server;
    XClient client;
    std::unique_ptr<Desktop> desktop;
};

// A desktop that did not come up fails every case at once, without being started again.
Session& SessionFor(const DesktopCase& c)
{
    static std::unique_ptr<Session> session;
    static std::optional<DesktopCase> current;
    static std::string failure;
    if (current != c) {
        session.reset();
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
        session = &SessionFor(GetParam());
        monitor = GetParam().layout->underPointer;
        client().MovePointer(monitor.x + monitor.size.width / 2, monitor.y + monitor.size.height / 2);
    }

    XClient& client() { return session->client; }
    Desktop& desktop() { return *session->desktop; }

    std::unique_ptr<ProgramUnderTest> StartProgram()
    {
        return std::make_unique<ProgramUnderTest>(session->server.DisplayName());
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
class DesktopFadeTest : public DesktopFixture { };
class DesktopCompositorTest : public DesktopFixture { };
class DesktopMonitorChangeTest : public DesktopFixture { };

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopRingTest, testing::ValuesIn(Cases({ &oneMonitor, &twoMonitors })), CaseName);
INSTANTIATE_TEST_SUITE_P(Desktops, DesktopFadeTest, testing::ValuesIn(Cases({ &oneMonitor }, Composites)), CaseName);
INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopCompositorTest, testing::ValuesIn(Cases({ &oneMonitor }, LetsAWindowBypassIt)), CaseName);
INSTANTIATE_TEST_SUITE_P(Desktops, DesktopMonitorChangeTest, testing::ValuesIn(Cases({ &twoMonitors })), CaseName);

} // namespace

TEST_P(DesktopRingTest, TheWholeRingCoversExactlyTheMonitorUnderThePointer)
{
    const auto program = StartProgram();
    ASSERT_TRUE(Shows(*program, 0)) << "the first screen";
    const auto window = WaitForProgramWindow(client());
    ASSERT_TRUE(window);
    // A manager may move a window again after it first showed it: the red screen stays put.
    EXPECT_TRUE(KeepsScreenOf(*program, client(), OnArea(monitor, 0))) << "the first screen did not stay";
    EXPECT_EQ(PlaceOnScreen(client(), *window), monitor) << "the window is not exactly on the monitor";
    EXPECT_TRUE(WaitUntil([&] { return client().PointerImageIsBlank(); })) << "the pointer is not hidden";
    for (long advances = 1; advances <= model::ringLength; ++advances) {
        client().TapKey(XK_space);
        ASSERT_TRUE(Shows(*program, advances)) << "after " << advances << " advances";
    }
    EXPECT_TRUE(EndsOnEscape(*program));
}

// A redirected window reaches the screen only when the compositor draws it: stopped, the
// compositor draws nothing, and the screen goes on following only a window that bypasses it.
TEST_P(DesktopCompositorTest, TheScreenFollowsWithTheCompositorStopped)
{
    const auto program = StartProgram();
    ASSERT_TRUE(Shows(*program, 0));
    client().TapKey(XK_space);
    ASSERT_TRUE(Shows(*program, 1));
    const std::optional<pid_t> compositor = desktop().CompositorPid();
    ASSERT_TRUE(compositor);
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
    ASSERT_TRUE(Shows(*program, 0));
    DeleteMonitor(client(), 'B');
    AddMonitor(client(), 'B', monitorBMoved);
    EXPECT_TRUE(Shows(*program, 0, monitorBMoved)) << "the first screen is not on the monitor's new place";
    const auto window = FindProgramWindow(client());
    ASSERT_TRUE(window);
    EXPECT_EQ(PlaceOnScreen(client(), *window), monitorBMoved);
    for (long advances = 1; advances <= model::ringLength; ++advances)
        client().TapKey(XK_space);
    EXPECT_TRUE(Shows(*program, model::ringLength, monitorBMoved)) << "after a lap";
    EXPECT_TRUE(EndsOnEscape(*program));
}
