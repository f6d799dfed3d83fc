// The harness proven on the bench's bare libdrm client: QEMU's keys and mouse buttons reach
// the guest's evdev, the screendump reads back every pixel (also with the padded rows of an odd
// width, and from virtio-gpu, which shows a frame only when told), and the console's text is
// read after a run.

#include "harness/ConsoleMachine.h"
#include "harness/ConsoleRun.h"

#include <gtest/gtest.h>

namespace console_test {
namespace {

using window_test::blue;
using window_test::green;
using window_test::red;
using window_test::Solid;

class FloorClientOnConsole : public testing::TestWithParam<MachineSetup> { };

TEST_P(FloorClientOnConsole, ShowsRedStepsBySpaceAndClickEndsByEscape)
{
    ConsoleMachine machine(GetParam());
    const int rowHeight = ConsoleRowHeight(machine);
    const ScreenImage before = MarkConsole(machine, "floor client");

    ConsoleRun floor(machine, "console_floor", "floor client");
    EXPECT_TRUE(machine.WaitForScreen(Solid(red)));
    machine.PressKeys({ "spc" });
    EXPECT_TRUE(machine.WaitForScreen(Solid(green)));
    machine.MouseButton("left", true);
    machine.MouseButton("left", false);
    EXPECT_TRUE(machine.WaitForScreen(Solid(blue)));
    machine.PressKeys({ "esc" });
    EXPECT_EQ(floor.WaitForExit(), 0) << floor.Stderr();
    EXPECT_TRUE(machine.WaitForScreen(ShowsTextAsBefore(before, rowHeight)));
    EXPECT_EQ(ConsoleText(machine).at(0), "floor client");
}

INSTANTIATE_TEST_SUITE_P(Displays, FloorClientOnConsole,
    testing::Values(MachineSetup { Display::Bochs, { 1023, 767 } }, MachineSetup { Display::VirtioGpu, { 1024, 768 } }),
    [](const auto& info) { return TestName(info.param); });

} // namespace
} // namespace console_test
