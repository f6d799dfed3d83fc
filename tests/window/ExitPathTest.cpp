// Every way the program can be ended gives the desktop back: Escape (Shift held or not), a
// right press (the press alone: its release would go to a window that is gone), the
// window manager's close request, SIGINT, SIGTERM and SIGHUP each end it with status 0 and
// nothing printed, its window gone and the pointer showing. More signals while it ends,
// or a display server that stops answering, do not keep it from ending.

#include "harness/ExpectedScreens.h"
#include "harness/ProcessState.h"
#include "harness/WindowControl.h"

#include <X11/keysym.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 320, 240 };

struct ExitPath {
    const char* name;
    std::function<void(ProgramOnScreen&, Window)> send;
    friend void PrintTo(const ExitPath& path, std::ostream* out) { *out << path.name; }
};

void Signal(ProgramOnScreen& run, int signal) { ASSERT_EQ(kill(run.program.Pid(), signal), 0); }

// Sends signal, and waits until the program has taken it: a next one is a signal of its own.
void SignalTaken(ProgramUnderTest& program, int signal)
{
    ASSERT_EQ(kill(program.Pid(), signal), 0);
    ASSERT_TRUE(WaitUntil([&] { return !SignalPending(program.Pid(), signal); }))
        << sigabbrev_np(signal) << " was never taken";
}

const ExitPath exitPaths[] = {
    { "Escape", [](ProgramOnScreen& run, Window) { run.client.TapKey(XK_Escape); } },
    { "ShiftEscape", [](ProgramOnScreen& run, Window) { run.client.TapKey(XK_Escape, Holding::Shift); } },
    { "RightPress", [](ProgramOnScreen& run, Window) { run.client.PressButton(3); } },
    { "WindowClose",
        [](ProgramOnScreen& run, Window window) {
            ASSERT_TRUE(AskToClose(run.client, window)) << "the window does not take WM_DELETE_WINDOW";
        } },
    { "SIGINT", [](ProgramOnScreen& run, Window) { Signal(run, SIGINT); } },
    { "SIGTERM", [](ProgramOnScreen& run, Window) { Signal(run, SIGTERM); } },
    { "SIGHUP", [](ProgramOnScreen& run, Window) { Signal(run, SIGHUP); } },
    { "SIGTERMTwice",
        [](ProgramOnScreen& run, Window) {
            Signal(run, SIGTERM);
            Signal(run, SIGTERM);
        } },
    { "SIGINTThenSIGHUP",
        [](ProgramOnScreen& run, Window) {
            SignalTaken(run.program, SIGINT);
            Signal(run, SIGHUP);
        } },
    { "FiftySignals",
        [](ProgramOnScreen& run, Window) {
            const int signals[] = { SIGINT, SIGTERM, SIGHUP };
            for (int i = 0; i < 50; ++i)
                Signal(run, signals[i % 3]);
        } },
};

class ExitPathTest : public testing::TestWithParam<ExitPath> { };

INSTANTIATE_TEST_SUITE_P(Paths, ExitPathTest, testing::ValuesIn(exitPaths),
    [](const testing::TestParamInfo<ExitPath>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(ExitPathTest, GivesTheDesktopBackWithStatusZero)
{
    ProgramOnScreen run(screenSize);
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));
    const auto window = WaitForProgramWindow(run.client);
    ASSERT_TRUE(window);
    // From the screen with most drawn on it, the pointer over the window and hidden.
    run.client.MovePointer(screenSize.width / 2, screenSize.height / 2);
    Advance(run.client, model::advancesToPattern);
    ASSERT_TRUE(run.WaitForScreen(ScreenAfter(model::advancesToPattern, screenSize)));
    ASSERT_TRUE(WaitUntil([&] { return run.client.PointerImageIsBlank(); }));

    GetParam().send(run, *window);

    EXPECT_TRUE(run.program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program.Stdout(), "");
    EXPECT_EQ(run.program.Stderr(), "");
    EXPECT_FALSE(FindProgramWindow(run.client)) << "the window is still there";
    EXPECT_TRUE(run.client.WaitForScreen(Solid(bareRootColour)));
    EXPECT_FALSE(run.client.PointerImageIsBlank()) << "the pointer is still hidden";
}

// The display server going away while the program runs ends it with one line and status 1, whether the program learns
// of it reading or writing.
TEST(ExitPathTest, TheDisplayServerGoingAwayEndsItWithOneLine)
{
    for (int round = 0; round < 5; ++round) {
        auto server = std::make_unique<XvfbServer>(screenSize);
        ProgramUnderTest program(server->DisplayName());
        {
            XClient client(server->DisplayName());
            ASSERT_TRUE(client.WaitForScreen(Solid(red)));
            if (round % 2)
                client.TapKey(XK_space);
        }
        server.reset();
        ASSERT_TRUE(program.FailsInOneLine()) << "round " << round;
    }
}

// A display server that stops answering (here: stopped) while the program runs: the normal
// exit would wait on it for ever, so the program ends without it, 5 s after a signal or
// sooner after a second one. That is no success: status 1, with one line saying why.
class StoppedDisplayTest : public testing::TestWithParam<int> { };

INSTANTIATE_TEST_SUITE_P(Signals, StoppedDisplayTest, testing::Values(1, 2),
    [](const testing::TestParamInfo<int>& info) { return info.param == 1 ? "OneSignal" : "TwoSignals"; });

TEST_P(StoppedDisplayTest, ASignalEndsItInOneLineWithStatusOne)
{
    ProgramOnScreen run(screenSize);
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));
    ASSERT_EQ(kill(run.server.Pid(), SIGSTOP), 0);
    // Each taken before the next, or the kernel merges them into one.
    for (int i = 0; i < GetParam(); ++i)
        SignalTaken(run.program, SIGTERM);
    const testing::AssertionResult ended = run.program.FailsInOneLine("displaytest: ", forcedEndPatience);
    kill(run.server.Pid(), SIGCONT);
    EXPECT_TRUE(ended);
}
