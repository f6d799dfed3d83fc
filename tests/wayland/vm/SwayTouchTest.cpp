// sway with a real touch screen, through libinput (a uinput device in a QEMU machine, seatd and
// udev as on a laptop): a tap advances, a drag and a two-finger tap do nothing, and a finger held
// still ends the program with status 0 while it is still down, sway's desktop showing again.
// Fingers are the touch screen's slots; positions are in thousandths of the screen.

#include "harness/ConsoleMachine.h"
#include "harness/ExpectedScreens.h"

#include <gtest/gtest.h>

using namespace console_test;
using namespace window_test;

namespace {

// What sway shows where no window is, with no wallpaper.
constexpr Rgb swayDesktop = 0x3F3F3F;

class SwayMachine {
public:
    SwayMachine()
        : machine_(Setup())
    {
    }

    // A shell command line in the machine (see its init's helpers); passes if it exits with 0.
    testing::AssertionResult Run(const std::string& command)
    {
        const GuestResult result = machine_.Run(command);
        if (result.status == 0)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
            << command << " ended with " << result.status << ": " << result.output << Log();
    }
    [[nodiscard]] std::string Output(const std::string& command) { return machine_.Run(command).output; }
    [[nodiscard]] std::string Log()
    {
        return "; sway's log: " + Output("cat /run/sway.log") + Output("cat /run/stderr");
    }

    testing::AssertionResult WaitForScreen(long advances)
    {
        return machine_.WaitForScreen(ScreenAfter(advances, machine_.Size()), programPatience) << Log();
    }
    // Passes if the screen after `advances` stays all through the quiet period, the program running.
    testing::AssertionResult KeepsScreen(long advances)
    {
        const ScreenCheck check = ScreenAfter(advances, machine_.Size());
        const Deadline end { quietPeriod };
        do {
            ScreenImage shown = machine_.Screen();
            if (auto kept = check(shown); !kept)
                return kept << SaveForInspection(shown);
        } while (!end.Passed());
        const std::string state = Output("ended 0");
        if (state != "running\n")
            return testing::AssertionFailure() << "the program ended: " << state << Log();
        return testing::AssertionSuccess();
    }

    ConsoleMachine& Machine() { return machine_; }

private:
    static MachineSetup Setup()
    {
        MachineSetup setup;
        setup.display
            = console_test::Display::VirtioGpu; // bochs has no PRIME import, which wlroots' DRM back end needs
        setup.size = { 1024, 768 };
        setup.image = DISPLAYTEST_SWAY_IMAGE;
        return setup;
    }

    ConsoleMachine machine_;
};

} // namespace

TEST(SwayTouchTest, ATapAdvancesADragDoesNothingAHoldEnds)
{
    SwayMachine sway;
    ASSERT_TRUE(sway.Run("program_start"));
    ASSERT_TRUE(sway.WaitForScreen(0));

    ASSERT_TRUE(sway.Run("touch_screen down 0 500 500 && touch_screen up 0"));
    ASSERT_TRUE(sway.WaitForScreen(1)) << "after a tap";

    ASSERT_TRUE(sway.Run("touch_screen down 0 500 500 && touch_screen move 0 600 500 && touch_screen move 0 700 520 && "
                         "touch_screen up 0"));
    ASSERT_TRUE(sway.Run("touch_screen down 0 500 500 && touch_screen down 1 300 500 && touch_screen up 1 && "
                         "touch_screen up 0"));
    ASSERT_TRUE(sway.KeepsScreen(1)) << "after a drag and a two-finger tap";
    ASSERT_TRUE(sway.Run("touch_screen down 0 300 700 && touch_screen up 0"));
    ASSERT_TRUE(sway.WaitForScreen(2)) << "after a tap that followed them";

    ASSERT_TRUE(sway.Run("touch_screen down 0 500 500"));
    EXPECT_EQ(sway.Output("ended " + GuestSeconds(programPatience)), "exit 0\n") << sway.Log();
    EXPECT_TRUE(sway.Run("touch_screen up 0"));
    EXPECT_TRUE(sway.Machine().WaitForScreen(Solid(swayDesktop)));
    EXPECT_EQ(sway.Output("cat /run/stderr"), "");
}
