// The ways the program is ended from outside on Wayland. The compositor closing the window (its
// app_id the desktop entry's ID, its title "Form1"), and SIGTERM, SIGINT and SIGHUP, end it as
// Escape does, with status 0 and nothing printed; a compositor that goes away ends it with one
// line and status 1, never a hang or a crash.

#include "harness/ExpectedScreens.h"
#include "harness/ProgramOnSway.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

using namespace wayland_test;
using namespace window_test;

namespace {

struct Ending {
    const char* name;
    testing::AssertionResult (*send)(ProgramOnSway&);
};

testing::AssertionResult Signal(ProgramOnSway& run, int signal)
{
    if (kill(run.program->Pid(), signal) != 0)
        return testing::AssertionFailure() << "kill: " << std::strerror(errno);
    return testing::AssertionSuccess();
}

const Ending endings[] = {
    // sway's criteria find the window by what the desktop knows it as; none found is a failure.
    { "closed by the compositor",
        [](ProgramOnSway& run) {
            return run.sway.Command(std::string("[app_id=\"^") + DISPLAYTEST_APP_ID + "$\" title=\"^Form1$\"] kill");
        } },
    { "SIGTERM", [](ProgramOnSway& run) { return Signal(run, SIGTERM); } },
    { "SIGINT", [](ProgramOnSway& run) { return Signal(run, SIGINT); } },
    { "SIGHUP", [](ProgramOnSway& run) { return Signal(run, SIGHUP); } },
};

// Whether any pixel of the output is of that colour. (The desktop's own pointer is back once the
// window goes, so the output is not the bare desktop.)
bool Shows(const ScreenImage& image, Rgb colour)
{
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (image.At(x, y) == colour)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(EndingTest, ClosedOrSignalledItEndsAsEscapeDoes)
{
    ProgramOnSway run({}, StartProgram::later);
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        run.Start();
        ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));
        ASSERT_TRUE(ending.send(run));
        EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
        EXPECT_EQ(run.program->Stderr(), "");
        EXPECT_EQ(run.program->Stdout(), "");
        EXPECT_TRUE(WaitUntil([&] { return !Shows(run.capture.Capture(OutputName(0)), red); })) << "the window stayed";
    }
}

TEST(EndingTest, ACompositorThatGoesAwayEndsItInOneLine)
{
    ProgramOnSway run;
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));
    run.sway.Kill();
    EXPECT_TRUE(run.program->FailsInOneLine());
}
