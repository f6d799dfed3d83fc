// What the program says when something outside it ends its run: its window destroyed by
// another client, its connection cut (xkill), the display server killed, too few file
// descriptors to start with. Each time one line on stderr that names what happened and
// status 1, never a library's report or a cause it did not have. And an exit signal that
// comes while it is still starting ends it the usual way, with status 0.

#include "harness/DesktopTools.h"
#include "harness/ExpectedScreens.h"
#include "harness/ProcessState.h"
#include "harness/WindowControl.h"

#include <X11/keysym.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 320, 240 };

// Passes if the program printed exactly one line, "displaytest: " and then something holding
// every one of words, and nothing on stdout.
testing::AssertionResult OneLineSaying(ProgramUnderTest& program, const std::vector<std::string>& words)
{
    const std::string error = program.Stderr();
    bool holds = error.starts_with("displaytest: ") && error.ends_with('\n')
        && std::count(error.begin(), error.end(), '\n') == 1 && program.Stdout().empty();
    for (const std::string& word : words)
        holds = holds && error.find(word) != std::string::npos;
    if (!holds) {
        auto failure = testing::AssertionFailure() << "expected one line \"displaytest: ...\" saying";
        for (const std::string& word : words)
            failure << " \"" << word << "\"";
        return failure << "; " << program.Output();
    }
    return testing::AssertionSuccess() << error;
}

struct OutsideEnd {
    const char* name;
    std::function<void(std::unique_ptr<ProgramOnScreen>&, Window)> end;
    std::vector<std::string> said;
    friend void PrintTo(const OutsideEnd& end, std::ostream* out) { *out << end.name; }
};

const OutsideEnd outsideEnds[] = {
    { "WindowDestroyedByAnotherClient",
        [](std::unique_ptr<ProgramOnScreen>& run, Window window) {
            RunTool({ "/usr/bin/xdotool", "windowclose", std::to_string(window) }, run->server.DisplayName());
        },
        { "window" } },
    { "ConnectionCutByXkill",
        [](std::unique_ptr<ProgramOnScreen>& run, Window window) {
            RunTool({ "/usr/bin/xkill", "-id", std::to_string(window) }, run->server.DisplayName());
        },
        { "the display server closed the connection" } },
    { "DisplayServerKilled",
        [](std::unique_ptr<ProgramOnScreen>& run, Window) { ASSERT_EQ(kill(run->server.Pid(), SIGKILL), 0); },
        { "the display server closed the connection" } },
};

class EndedFromOutsideTest : public testing::TestWithParam<OutsideEnd> { };

INSTANTIATE_TEST_SUITE_P(Ends, EndedFromOutsideTest, testing::ValuesIn(outsideEnds),
    [](const testing::TestParamInfo<OutsideEnd>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(EndedFromOutsideTest, SaysWhatHappenedInOneLine)
{
    // On the red start and on the pattern, where the most is drawn.
    for (const int advances : { 0, 5 }) {
        SCOPED_TRACE("after " + std::to_string(advances) + " advances");
        auto run = std::make_unique<ProgramOnScreen>(screenSize);
        ASSERT_TRUE(run->WaitForScreen(Solid(red)));
        const auto window = WaitForProgramWindow(run->client);
        ASSERT_TRUE(window);
        for (int i = 0; i < advances; ++i)
            run->client.TapKey(XK_space);
        ASSERT_TRUE(run->WaitForScreen(ScreenAfter(advances, screenSize)));

        GetParam().end(run, *window);
        EXPECT_TRUE(run->program.EndsWith(ExitStatus::Code(1)));
        EXPECT_TRUE(OneLineSaying(run->program, GetParam().said));
    }
}

// Too few file descriptors for the connection or for what the program opens besides: it says
// so in those words, or, where they suffice, runs as usual. At the lowest limits the loader
// cannot even load the program's libraries (status 127, in the loader's words): no code of
// the program runs then, so nothing else can be asked of it.
TEST(FileDescriptorLimitTest, ANamedCauseOrAnOrdinaryRun)
{
#ifdef DISPLAYTEST_SANITIZED
    GTEST_SKIP() << "the sanitizers' own checks need file descriptors of their own";
#endif
    XvfbServer server(screenSize);
    XClient client(server.DisplayName());
    for (int limit = 4; limit <= 8; ++limit) {
        SCOPED_TRACE("at most " + std::to_string(limit) + " open files");
        // The run before gone from the screen, or its red would pass for this one's.
        ASSERT_TRUE(client.WaitForScreen(Solid(bareRootColour))) << "a window is left";
        ProgramUnderTest program(server.DisplayName(),
            ProgramOptions { .arguments = {},
                .environment = {},
                .wrapper = { "/usr/bin/prlimit", "--nofile=" + std::to_string(limit) } });
        std::optional<ExitStatus> ended;
        const bool decided = WaitUntil([&] {
            ended = program.Ended();
            return ended || IsSolid(client.CaptureScreen(), red);
        });
        ASSERT_TRUE(decided) << "neither a red screen nor an end; " << program.Output();
        if (ended == ExitStatus::Code(127)
            && program.Stderr().find("error while loading shared libraries") != std::string::npos)
            continue;
        if (ended) {
            EXPECT_EQ(*ended, ExitStatus::Code(1));
            EXPECT_TRUE(OneLineSaying(program, { "too many open files" }));
            continue;
        }
        client.TapKey(XK_Escape);
        EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
        EXPECT_EQ(program.Stderr(), "");
    }
}

namespace {

struct EarlySignal {
    int signal;
    milliseconds after; // after the program has taken the signal in hand
};

std::string SignalCaseName(const testing::TestParamInfo<EarlySignal>& info)
{
    return std::string(sigabbrev_np(info.param.signal)) + "_After" + std::to_string(info.param.after.count()) + "ms";
}

class EarlySignalTest : public testing::TestWithParam<EarlySignal> { };

// From the first moment the program can act on a signal, through connecting, building the
// window and showing it.
INSTANTIATE_TEST_SUITE_P(Moments, EarlySignalTest,
    testing::Values(EarlySignal { SIGTERM, milliseconds { 0 } }, EarlySignal { SIGINT, milliseconds { 0 } },
        EarlySignal { SIGHUP, milliseconds { 0 } }, EarlySignal { SIGTERM, milliseconds { 2 } },
        EarlySignal { SIGTERM, milliseconds { 5 } }, EarlySignal { SIGTERM, milliseconds { 10 } },
        EarlySignal { SIGTERM, milliseconds { 30 } }, EarlySignal { SIGTERM, milliseconds { 100 } }),
    SignalCaseName);

} // namespace

// A signal can only be handled once the program's own code runs; before that (the loader)
// nothing can be done. The test therefore waits, as closely as it can, for the moment the
// signal is blocked or caught, which must come before the program reaches for the display.
TEST_P(EarlySignalTest, EndsItWithStatusZero)
{
    XvfbServer server(screenSize);
    XClient client(server.DisplayName());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ProgramUnderTest program(server.DisplayName());
        // Polled without a pause: the moment is a matter of microseconds. The socket is looked for
        // before the signal: a socket seen and then the signal found unhandled proves the order,
        // however long the test was kept off the processor in between.
        bool connected = false;
        const Deadline deadline { patience };
        for (;;) {
            const bool socket = HoldsASocket(program.Pid());
            if (HandlesSignal(program.Pid(), GetParam().signal) || program.Ended() || deadline.Passed())
                break;
            connected = connected || socket;
        }
        ASSERT_TRUE(HandlesSignal(program.Pid(), GetParam().signal))
            << "the program never blocked or caught " << sigabbrev_np(GetParam().signal) << "; " << program.Output();
        EXPECT_FALSE(connected) << "it reached for the display before it could handle the signal";
        std::this_thread::sleep_for(GetParam().after);
        ASSERT_EQ(kill(program.Pid(), GetParam().signal), 0);
        EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
        EXPECT_EQ(program.Stderr(), "");
        EXPECT_TRUE(WaitUntil([&] { return !FindProgramWindow(client); })) << "its window is left";
        EXPECT_FALSE(client.PointerImageIsBlank()) << "the pointer is hidden";
    }
}
