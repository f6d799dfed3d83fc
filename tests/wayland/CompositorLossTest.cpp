// The compositor going away while the program runs (a crash, a logout) ends it with one line on
// stderr and status 1, on any screen; one that stops answering does not keep a signal from ending it.

#include "harness/ExpectedScreens.h"
#include "harness/Layouts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <optional>

using namespace wayland_test;
using namespace window_test;

TEST(CompositorLossTest, ACompositorThatGoesAwayEndsItWithOneLine)
{
    const ScreenSize device = scale2.Working().mode;
    for (const long advances : { 0, 1, 5 }) {
        SCOPED_TRACE(testing::Message() << "after " << advances << " advances");
        ProgramOnSway run(scale2.setup);
        ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));
        for (long i = 0; i < advances; ++i)
            ASSERT_TRUE(run.keyboard.Tap("space"));
        ASSERT_TRUE(run.WaitForScreen(0, ScreenAfter(advances, device)));
        run.sway.Kill();
        EXPECT_TRUE(run.program->FailsInOneLine());
    }
}

// A compositor that stops answering (here: stopped) while the program runs: a signal still ends
// it. An exit that must wait on the compositor is forced, and then says so in one line with status
// 1; one that need not wait ends as usual, with status 0 and nothing printed.
TEST(CompositorLossTest, OneThatStopsAnsweringStillLetsASignalEndIt)
{
    ProgramOnSway run;
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));
    ASSERT_EQ(kill(run.sway.Pid(), SIGSTOP), 0);
    ASSERT_EQ(kill(run.program->Pid(), SIGTERM), 0);
    const std::optional<ExitStatus> status = run.program->WaitForExit(milliseconds { 30'000 });
    kill(run.sway.Pid(), SIGCONT);
    ASSERT_TRUE(status) << "the program still runs 30 s after SIGTERM";
    if (*status == ExitStatus::Code(1))
        EXPECT_TRUE(run.program->FailsInOneLine());
    else
        EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0))) << "and it printed: " << run.program->Stderr();
}
