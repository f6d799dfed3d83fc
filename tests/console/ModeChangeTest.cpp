// The display's mode changed while displaytest runs: a virtio-gpu machine whose VNC client asks
// for another size, as a viewer's window resized does. The connector then offers the new size
// and the kernel tells of the change; the program covers the new mode at once with the solid
// screen it shows, and draws the pattern at the new size on its next visit.

#include "harness/ConsoleMachine.h"
#include "harness/ConsoleRun.h"
#include "harness/ExpectedScreens.h"

#include <gtest/gtest.h>

namespace console_test {
namespace {

using window_test::red;
using window_test::ScreenAfter;
using window_test::Solid;

// Solid colour, on a screen of the given size.
ScreenCheck SolidOfSize(window_test::Rgb colour, ScreenSize size)
{
    return [colour, size](const ScreenImage& shown) -> testing::AssertionResult {
        if (shown.Size() != size)
            return testing::AssertionFailure()
                << "the screen is " << window_test::Describe(shown.Size()) << ", not " << window_test::Describe(size);
        return Solid(colour)(shown);
    };
}

TEST(ModeChange, SolidScreenCoversTheNewModeAtOnce)
{
    const ScreenSize before { 1280, 800 };
    const ScreenSize after { 1024, 768 };
    ConsoleMachine machine({ .display = Display::VirtioGpu, .size = before, .resizable = true });
    const ConsoleState console = ReadConsoleState(machine);
    MarkConsole(machine, "mode change");
    ConsoleRun run(machine, "displaytest", "mode change");
    ASSERT_TRUE(run.WaitForScreen(SolidOfSize(red, before)));

    machine.AskForSize(after);
    ASSERT_TRUE(run.WaitForScreen(SolidOfSize(red, after)));
    for (long advances = 1; advances <= model::advancesToPattern; ++advances) {
        machine.PressKeys({ "spc" });
        ASSERT_TRUE(run.WaitForScreen(ScreenAfter(advances, after))) << "after " << advances << " Space";
    }
    machine.PressKeys({ "esc" });
    ASSERT_EQ(run.WaitForExit(), 0);
    EXPECT_EQ(run.Stderr(), "");
    // The console's own frame back, at whatever mode the console takes for the new size.
    ConsoleState left;
    ASSERT_TRUE(window_test::WaitUntil(
        [&] {
            left = ReadConsoleState(machine);
            return left.terminal == console.terminal
                && left.scanout.starts_with(console.scanout.substr(0, console.scanout.find(' ') + 1));
        },
        programPatience))
        << "the console is left with its terminal \"" << left.terminal << "\" and its display showing \""
        << left.scanout << "\"; it was \"" << console.terminal << "\" showing \"" << console.scanout << "\"";
    EXPECT_TRUE(TypedCommandRuns(machine));
}

} // namespace
} // namespace console_test
