// Under GNOME Shell (mutter) the program starts full-screen, red first, and steps through the
// ring by Space and by click, every device pixel of its monitor exact, twice round: mutter shows
// what a surface carries only when the buffer attached is one it has not shown since, so the
// second lap is where a frame re-attached unchanged would be lost. Escape ends it with status 0
// and it prints nothing. Each fixture starts one shell for all its cases, as a shell takes
// seconds to start; the display settings switch the monitor and the scale between cases.

#include "harness/GnomeShell.h"
#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnScreen.h"
#include "harness/ProgramUnderTest.h"
#include "harness/TestUser.h"

#include "runtime/TouchGesture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>

using namespace wayland_test;
using namespace window_test;

namespace {

// A screenshot through the shell takes a second or more at 2560x1600 on a loaded machine: a few
// of them, to tell a frame that comes late from one that never comes.
constexpr milliseconds screenPatience { 30'000 };

struct GnomeCase {
    const char* name;
    GnomeMonitor monitor;
    ScreenSize device;
    friend void PrintTo(const GnomeCase& c, std::ostream* out) { *out << c.name; }
};

// The case's monitor in the shell's logical pixels, where the pointer is placed.
ScreenSize LogicalSize(const GnomeCase& c)
{
    return { static_cast<int>(c.device.width / c.monitor.scale), static_cast<int>(c.device.height / c.monitor.scale) };
}

// Starts the program on the shell with the pointer over the middle of the stage.
class ProgramOnGnome {
public:
    ProgramOnGnome(GnomeShell& shell, ScreenSize logical, const std::vector<std::string>& launcher,
        const std::vector<std::string>& environment)
        : shell_(shell)
    {
        EXPECT_TRUE(shell_.PointAt(logical.width / 2, logical.height / 2));
        program = std::make_unique<ProgramUnderTest>(launcher, environment);
    }
    ProgramOnGnome(GnomeShell& shell, ScreenSize logical)
        : ProgramOnGnome(shell, logical, AsTestUser({}), shell.SessionEnvironment())
    {
    }

    // Polls the stage until check passes; fails at once if the program ends first.
    testing::AssertionResult WaitForScreen(const ScreenCheck& check)
    {
        ScreenImage shown;
        testing::AssertionResult seen = testing::AssertionFailure() << "nothing captured";
        const bool passed = WaitUntil(
            [&] {
                if (program->Ended())
                    return true;
                seen = check(shown = shell_.Capture());
                return static_cast<bool>(seen);
            },
            screenPatience);
        if (const auto ended = program->Ended())
            return testing::AssertionFailure() << "the program ended with " << *ended << "; " << program->Output();
        if (!passed)
            return testing::AssertionFailure() << seen.message() << SaveForInspection(shown) << program->Output();
        return testing::AssertionSuccess();
    }

    std::unique_ptr<ProgramUnderTest> program;

private:
    GnomeShell& shell_;
};

// Twice round the ring from red, by Space and click in turn, then Escape.
void StepsTwiceRoundTheRing(GnomeShell& shell, const GnomeCase& c)
{
    ASSERT_TRUE(shell.UseMonitor(c.monitor));
    ProgramOnGnome run(shell, LogicalSize(c));
    ASSERT_TRUE(run.WaitForScreen(ScreenAfter(0, c.device))) << "at start";
    for (long advances = 1; advances <= 2L * model::ringLength; ++advances) {
        if (advances % 2 == 1)
            ASSERT_TRUE(shell.Tap("space"));
        else
            ASSERT_TRUE(shell.Click());
        ASSERT_TRUE(run.WaitForScreen(ScreenAfter(advances, c.device))) << "after " << advances << " advances";
    }
    ASSERT_TRUE(shell.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program->Stderr(), "");
    EXPECT_EQ(run.program->Stdout(), "");
}

// Floods of 1,000 Space presses from the shell's virtual keyboard, each as fast as the shell takes
// them: each settles on the screen its count says (mutter too drops a client it cannot write to).
void TakesEveryKeyOfAFlood(GnomeShell& shell, const GnomeCase& c)
{
    ASSERT_TRUE(shell.UseMonitor(c.monitor));
    ProgramOnGnome run(shell, LogicalSize(c));
    ASSERT_TRUE(run.WaitForScreen(ScreenAfter(0, c.device))) << "at start";
    long presses = 0;
    for (long flooded = 0; flooded < 5; ++flooded) {
        ASSERT_TRUE(shell.Flood("space", 1'000));
        presses += 1'000;
        ASSERT_TRUE(run.WaitForScreen(ScreenAfter(presses, c.device))) << "after " << presses << " presses";
    }
    ASSERT_TRUE(shell.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program->Stderr(), "");
}

// Passes if the screen passes check all through the quiet period.
testing::AssertionResult KeepsScreen(GnomeShell& shell, ProgramUnderTest& program, const ScreenCheck& check)
{
    return KeepsScreenOf(
        program, [&shell] { return shell.Capture(); }, check);
}

// On the touch screen: a tap advances, and so does a finger that moves less than the slop in
// device pixels; one that moves farther, a drag and a second finger do nothing; a finger held
// still ends the program with status 0 while it is still down. The whole-scale monitors' stage
// is in device pixels (mutter's layout without scale-monitor-framebuffer), and the program is
// told of touches in surface units: at scale 2 a move past the slop is within it in those.
void TapsHoldsAndDrags(GnomeShell& shell, const GnomeCase& c)
{
    ASSERT_TRUE(shell.UseMonitor(c.monitor));
    const double x = c.device.width / 2.0;
    const double y = c.device.height / 2.0;
    ProgramOnGnome run(shell, c.device);
    ASSERT_TRUE(run.WaitForScreen(ScreenAfter(0, c.device))) << "at start";

    long advances = 0;
    for (const double move : { 0.0, runtime::TouchGesture::slop * 0.75, runtime::TouchGesture::slop * 1.5 }) {
        ASSERT_TRUE(shell.TouchDown(0, x, y));
        if (move > 0) {
            ASSERT_TRUE(shell.TouchMotion(0, x + move, y));
        }
        ASSERT_TRUE(shell.TouchUp(0));
        if (move <= runtime::TouchGesture::slop)
            ASSERT_TRUE(run.WaitForScreen(ScreenAfter(++advances, c.device))) << "after a tap moving " << move;
        else
            ASSERT_TRUE(KeepsScreen(shell, *run.program, ScreenAfter(advances, c.device)))
                << "after a move of " << move;
    }

    ASSERT_TRUE(shell.TouchDown(0, x, y));
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(shell.TouchMotion(0, x + step * x / 6, y));
    ASSERT_TRUE(shell.TouchUp(0));
    ASSERT_TRUE(shell.TouchDown(0, x, y));
    ASSERT_TRUE(shell.TouchDown(1, x / 2, y));
    ASSERT_TRUE(shell.TouchUp(1));
    ASSERT_TRUE(shell.TouchUp(0));
    ASSERT_TRUE(KeepsScreen(shell, *run.program, ScreenAfter(advances, c.device)))
        << "after a drag and a two-finger tap";
    ASSERT_TRUE(shell.TouchDown(0, x, y));
    ASSERT_TRUE(shell.TouchUp(0));
    ASSERT_TRUE(run.WaitForScreen(ScreenAfter(++advances, c.device))) << "after a tap that followed them";

    ASSERT_TRUE(shell.TouchDown(0, x, y));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    EXPECT_TRUE(shell.TouchUp(0));
    EXPECT_EQ(run.program->Stderr(), "");
}

// The window mutter gives the keyboard to, as the shell sees it.
std::string FocusOf(GnomeShell& shell)
{
    const testing::AssertionResult focus = shell.Eval(
        "const w = global.display.focus_window; w ? w.get_title() + ' (' + w.get_wm_class() + ')' + "
        "(w.is_fullscreen() ? ' full screen' : ' not full screen') + ' at ' + "
        "[w.get_frame_rect().x, w.get_frame_rect().y, w.get_frame_rect().width, "
        "w.get_frame_rect().height].join(',') + ' ' + "
        "imports.byteArray.toString(imports.gi.GLib.spawn_command_line_sync('xrandr --listmonitors')[1]) : 'none'");
    return "; mutter's focus window: " + std::string(focus ? focus.message() : "unknown");
}

// With WAYLAND_DISPLAY unset the program is an X11 client of the shell's Xwayland. Every start
// must get the keyboard: red over the monitor, Space advances, Escape ends it with status 0.
// Several starts, as a window that gets the keyboard in only some of them is the fault to catch.
void TakesTheKeyboardInEveryStartOnXwayland(GnomeShell& shell, const GnomeCase& c)
{
    if (c.monitor.scale != 1.0)
        GTEST_SKIP() << "mutter 43 draws an X11 window scaled up on a monitor of scale above 1";
    ASSERT_TRUE(shell.UseMonitor(c.monitor));
    const std::vector<std::string> environment = shell.XwaylandEnvironment();
    const std::vector<std::string> launcher = shell.X11Launcher();
    for (int start = 1; start <= 5; ++start) {
        ProgramOnGnome run(shell, c.device, launcher, environment);
        ASSERT_TRUE(run.WaitForScreen(ScreenAfter(0, c.device))) << "start " << start << FocusOf(shell);
        ASSERT_TRUE(shell.Tap("space"));
        ASSERT_TRUE(run.WaitForScreen(ScreenAfter(1, c.device)))
            << "start " << start << ": Space did not advance" << FocusOf(shell);
        ASSERT_TRUE(shell.Tap("Escape"));
        EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0))) << "start " << start << FocusOf(shell);
        EXPECT_EQ(run.program->Stderr(), "");
    }
}

std::string CaseName(const testing::TestParamInfo<GnomeCase>& info) { return info.param.name; }

// Whole scales: the buffer scale mutter gives is the output's.
class GnomeShellRingTest : public testing::TestWithParam<GnomeCase> {
public:
    static void SetUpTestSuite()
    {
        GnomeShellSetup setup { { { 1280, 800 }, { 1023, 767 }, { 2560, 1600 } } };
        setup.xwayland = true;
        shell = new GnomeShell(setup);
    }
    static void TearDownTestSuite()
    {
        delete shell;
        shell = nullptr;
    }
    static inline GnomeShell* shell = nullptr;
};

const GnomeCase wholeScaleCases[] = {
    { "Scale1Even", { 0, 1.0 }, { 1280, 800 } },
    { "Scale1Odd", { 1, 1.0 }, { 1023, 767 } },
    { "Scale2", { 2, 2.0 }, { 2560, 1600 } },
};

INSTANTIATE_TEST_SUITE_P(Monitors, GnomeShellRingTest, testing::ValuesIn(wholeScaleCases), CaseName);

// Fractional scales, as mutter's scale-monitor-framebuffer gives them. mutter 43 (Debian 12) has
// no wp_fractional_scale_v1, so the program learns the scale from the output's mode and its size
// in the layout; mutter 48 (Debian 13) offers it, and says 1.5 where it draws at 2560/1704,
// mutter's nearest scale that leaves whole logical sizes (1704x1065), so the sizes win there.
class GnomeShellFractionalRingTest : public testing::TestWithParam<GnomeCase> {
public:
    static void SetUpTestSuite() { shell = new GnomeShell({ { { 2560, 1600 } }, true }); }
    static void TearDownTestSuite()
    {
        delete shell;
        shell = nullptr;
    }
    static inline GnomeShell* shell = nullptr;
};

const GnomeCase fractionalCases[] = {
    { "Scale1_25", { 0, 1.25 }, { 2560, 1600 } },
    { "Scale1_5", { 0, 1.5 }, { 2560, 1600 } },
};

INSTANTIATE_TEST_SUITE_P(Monitors, GnomeShellFractionalRingTest, testing::ValuesIn(fractionalCases), CaseName);

// The shell's major version, from gnome-shell --version ("GNOME Shell 48.4"); 0 if unknown.
int ShellMajorVersion()
{
    FILE* pipe = popen("gnome-shell --version 2>/dev/null", "r");
    if (!pipe)
        return 0;
    char said[128] {};
    const bool read = std::fgets(said, sizeof said, pipe) != nullptr;
    pclose(pipe);
    int major = 0;
    return read && std::sscanf(said, "GNOME Shell %d", &major) == 1 ? major : 0;
}

// Whether a WAYLAND_DEBUG=client log has the compositor offer a global of this interface.
// libwayland names an object wl_registry@2 up to 1.22 and wl_registry#2 from 1.23 on.
bool Offered(const std::string& log, const std::string& interface)
{
    return std::regex_search(log, std::regex("wl_registry[@#][0-9]+\\.global\\([0-9]+, \"" + interface + "\""));
}

// Whether the program sent this request (INTERFACE.REQUEST) in a WAYLAND_DEBUG=client log.
bool Sent(const std::string& log, const std::string& interface, const std::string& request)
{
    return std::regex_search(log, std::regex("-> " + interface + "[@#][0-9]+\\." + request + "\\("));
}

} // namespace

TEST_P(GnomeShellRingTest, StepsTwiceRoundTheRingExactOnEveryDevicePixel)
{
    StepsTwiceRoundTheRing(*shell, GetParam());
}

TEST_P(GnomeShellRingTest, ATapAdvancesADragDoesNothingAHoldEnds) { TapsHoldsAndDrags(*shell, GetParam()); }

TEST_P(GnomeShellRingTest, TakesEveryKeyOfAFlood) { TakesEveryKeyOfAFlood(*shell, GetParam()); }

TEST_P(GnomeShellRingTest, TakesTheKeyboardInEveryStartOnXwayland)
{
    TakesTheKeyboardInEveryStartOnXwayland(*shell, GetParam());
}

TEST_P(GnomeShellFractionalRingTest, StepsTwiceRoundTheRingExactOnEveryDevicePixel)
{
    StepsTwiceRoundTheRing(*shell, GetParam());
}

// What GNOME's mutter offers differs between releases, and the program takes what is offered:
// from mutter 48 (Debian 13) the fractional scale and idle inhibition, which mutter 43 (Debian 12)
// has neither of.
TEST_P(GnomeShellFractionalRingTest, TakesTheFractionalScaleAndIdleInhibitionWhereOffered)
{
    const GnomeCase& c = GetParam();
    ASSERT_TRUE(shell->UseMonitor(c.monitor));
    const int major = ShellMajorVersion();
    ASSERT_GT(major, 0) << "gnome-shell --version said no version";
    std::vector<std::string> environment = shell->SessionEnvironment();
    environment.push_back("WAYLAND_DEBUG=client");
    ProgramUnderTest program(AsTestUser({}), environment);
    const ScreenCheck first = ScreenAfter(0, c.device);
    ScreenImage shown;
    ASSERT_TRUE(WaitUntil([&] { return program.Ended() || first(shown = shell->Capture()); }, screenPatience))
        << SaveForInspection(shown) << program.Output();
    ASSERT_TRUE(shell->Tap("Escape"));
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));

    const std::string log = program.Stderr();
    const bool newer = major >= 48;
    EXPECT_EQ(Offered(log, "wp_fractional_scale_manager_v1"), newer) << "GNOME Shell " << major;
    EXPECT_EQ(Offered(log, "zwp_idle_inhibit_manager_v1"), newer) << "GNOME Shell " << major;
    if (newer) {
        EXPECT_TRUE(Sent(log, "wp_fractional_scale_manager_v1", "get_fractional_scale"));
        EXPECT_TRUE(Sent(log, "zwp_idle_inhibit_manager_v1", "create_inhibitor"));
    }
}

// With two monitors on, GNOME picks the monitor for a new full-screen window itself: the
// program covers the whole of one, the first even with the pointer on the second, and leaves
// the other to the desktop.
TEST(GnomeShellTwoMonitorsTest, CoversTheWholeOfOneMonitor)
{
    const ScreenSize first { 1280, 800 };
    const ScreenSize second { 1024, 768 };
    GnomeShell shell({ { first, second } });
    ASSERT_TRUE(shell.PointAt(first.width + second.width / 2, second.height / 2));
    ProgramUnderTest program(AsTestUser({}), shell.SessionEnvironment());
    const Rect firstArea { 0, 0, first };
    const Rect secondArea { first.width, 0, second };
    ScreenImage shown;
    ASSERT_TRUE(WaitUntil(
        [&] {
            shown = shell.Capture();
            return program.Ended() || IsSolid(Crop(shown, firstArea), red) || IsSolid(Crop(shown, secondArea), red);
        },
        screenPatience))
        << SaveForInspection(shown) << program.Output();
    ASSERT_FALSE(program.Ended()) << program.Output();
    EXPECT_TRUE(IsSolid(Crop(shown, firstArea), red)) << "GNOME 43 and 48 put it on the first monitor";
    EXPECT_EQ(CountPixels(Crop(shown, secondArea), red), 0) << SaveForInspection(shown);

    ASSERT_TRUE(shell.Tap("Escape"));
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(program.Stderr(), "");
}
