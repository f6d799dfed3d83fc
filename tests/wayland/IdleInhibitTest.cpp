// While the program shows its window the desktop does not go idle, on the compositors that offer
// idle inhibition (sway, KWin), and once it has gone, however it ended, the same idle timeout
// fires again: the hold was the compositor's to drop. Each case first lets the same compositor go
// idle with no program (the control), and watches the program for a few of the control's idle
// times.

#include "harness/ExpectedScreens.h"
#include "harness/IdleWatch.h"
#include "harness/KwinCompositor.h"
#include "harness/ProgramOnSway.h"
#include "harness/TestUser.h"

#include <linux/input-event-codes.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace wayland_test;
using namespace window_test;

namespace {

constexpr int idleSeconds = 1;
// How many of the control's idle times the program is watched for a timeout that must not fire.
constexpr int idleTimesWatched = 3;

enum class Ending { escape, killed };

struct EndingCase {
    const char* name;
    Ending ending;
    friend void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }
};

// The control: with no program, the compositor goes idle. How long that took is the test's clock.
testing::AssertionResult GoesIdleWithoutProgram(
    const std::string& runtimeDir, const std::string& display, milliseconds& took)
{
    IdleWatch control(runtimeDir, display, idleSeconds);
    if (auto fired = control.WaitUntilFired(1); !fired)
        return fired << " (the control, with no program)";
    took = std::chrono::duration_cast<milliseconds>(Clock::now() - control.Started());
    return testing::AssertionSuccess();
}

// Passes if, all through a few of the control's idle times, the watch never fires and the program runs.
testing::AssertionResult StaysAwake(IdleWatch& watch, milliseconds control, ProgramUnderTest& program)
{
    const Deadline end { control * idleTimesWatched };
    while (!end.Passed()) {
        if (watch.Fired() > 0)
            return testing::AssertionFailure()
                << "the desktop went idle "
                << std::chrono::duration_cast<milliseconds>(Clock::now() - watch.Started()).count()
                << " ms into the program's run (without it: " << control.count() << " ms)";
        if (auto running = program.IsRunning(); !running)
            return running;
        PollPause();
    }
    return testing::AssertionSuccess();
}

class IdleInhibitOnSwayTest : public testing::TestWithParam<EndingCase> { };

const EndingCase endings[] = {
    { "Escape", Ending::escape },
    { "Kill9", Ending::killed },
};

INSTANTIATE_TEST_SUITE_P(Endings, IdleInhibitOnSwayTest, testing::ValuesIn(endings),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(IdleInhibitOnSwayTest, TheDesktopStaysAwakeWhileTheWindowIsUpAndGoesIdleAfter)
{
    ProgramOnSway run({}, StartProgram::later);
    const std::string display = std::filesystem::path(run.sway.SocketPath()).filename().string();
    milliseconds control {};
    ASSERT_TRUE(GoesIdleWithoutProgram(run.sway.RuntimeDir(), display, control)) << run.sway.Log();

    run.Start();
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));
    IdleWatch watch(run.sway.RuntimeDir(), display, idleSeconds);
    EXPECT_TRUE(StaysAwake(watch, control, *run.program));

    if (GetParam().ending == Ending::escape) {
        ASSERT_TRUE(run.keyboard.Tap("Escape"));
        ASSERT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
    } else {
        ASSERT_EQ(kill(run.program->Pid(), SIGKILL), 0);
        ASSERT_TRUE(run.program->EndsWith(ExitStatus::Signal(SIGKILL)));
    }
    EXPECT_TRUE(watch.WaitUntilFired(1)) << "once the program had ended";
}

TEST(IdleInhibitOnKwinTest, TheDesktopStaysAwakeWhileTheWindowIsUpAndGoesIdleAfter)
{
    const ScreenSize size { 1280, 800 };
    KwinCompositor kwin(size, "1");
    milliseconds control {};
    ASSERT_TRUE(GoesIdleWithoutProgram(kwin.RuntimeDir(), kwin.SocketName(), control)) << kwin.Log();

    ProgramUnderTest program(AsTestUser({}), kwin.ProgramEnvironment());
    const ScreenCheck first = ScreenAfter(0, size);
    ASSERT_TRUE(WaitUntil([&] { return !program.IsRunning() || first(kwin.Capture()); })) << program.Output();
    ASSERT_TRUE(program.IsRunning());
    IdleWatch watch(kwin.RuntimeDir(), kwin.SocketName(), idleSeconds);
    EXPECT_TRUE(StaysAwake(watch, control, program));

    ASSERT_TRUE(kwin.Tap(KEY_ESC));
    ASSERT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    EXPECT_TRUE(watch.WaitUntilFired(1)) << "once the program had ended";
}
