// Under an address-space limit (ulimit -v) too tight for it, the program on Wayland fails in one
// line with status 1 (or cannot even be loaded: status 127, from the loader), and a lack of memory
// reads "out of memory" as on every host, whichever call ran short. Where it starts, it shows
// its screens up to the pattern, whose frame is the largest thing it makes, and ends as usual. The
// limits span the points where the loader, the start-up, the reading thread and the frames
// cannot be had.

#include "harness/ExpectedScreens.h"
#include "harness/Layouts.h"
#include "harness/TestUser.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace wayland_test;
using namespace window_test;

TEST(TooLittleMemoryTest, EveryLackOfMemoryReadsAlike)
{
#ifdef DISPLAYTEST_SANITIZED
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    if (access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "no prlimit";
    const SessionSetup setup = Outputs({ { { 3840, 2160 }, "1" } });
    ProgramOnSway run(setup, StartProgram::later);
    const ScreenSize device { 3840, 2160 };
    int memoryLines = 0;
    for (int megabytes = 8; megabytes <= 136; megabytes += 8) {
        SCOPED_TRACE("address space limited to " + std::to_string(megabytes) + " MiB");
        run.program = std::make_unique<ProgramUnderTest>(
            AsTestUser({ "/usr/bin/prlimit", "--as=" + std::to_string(megabytes << 20) }),
            SessionEnvironment(run.sway, setup));
        ProgramUnderTest& program = *run.program;
        // Each screen up to the pattern, unless it ends on the way (a wait that fails at its end).
        std::optional<ExitStatus> status;
        for (int advance = 0; !status && advance <= model::advancesToPattern; ++advance) {
            if (advance > 0) {
                ASSERT_TRUE(run.keyboard.Tap("space"));
            }
            const testing::AssertionResult shown = run.WaitForScreen(0, ScreenAfter(advance, device));
            status = program.WaitForExit(milliseconds { 0 });
            ASSERT_TRUE(shown || status) << shown.message();
        }
        if (!status) {
            ASSERT_TRUE(run.keyboard.Tap("Escape"));
            EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
            continue;
        }
        const std::string error = program.Stderr();
        ASSERT_FALSE(status->signalled) << *status << "; it printed: " << error;
        if (status->value == 127)
            continue;
        ASSERT_EQ(*status, ExitStatus::Code(1)) << error;
        EXPECT_TRUE(program.FailsInOneLine());
        if (error.find("memory") != std::string::npos) {
            ++memoryLines;
            EXPECT_TRUE(error.ends_with(": out of memory\n") || error == "displaytest: out of memory\n") << error;
        }
    }
    EXPECT_GT(memoryLines, 0) << "no limit made the program run short of memory";
}
