// displaytest on consoles the kernel's command line set up otherwise than by default, each case
// one that real machines meet: the kernel's blanking (consoleblank=) kept from the test screen
// and working again afterwards; a console at a mode other than the connector's first (video=);
// the console's frame panned away from its top; a crash or kill -9 while
// another process holds the graphics device, where only the program's own restore puts the
// console's frame back; and two graphics devices with the console on the second (fbcon=map:1).

#include "harness/ConsoleMachine.h"
#include "harness/ConsoleRun.h"
#include "harness/ExpectedScreens.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace console_test {
namespace {

using window_test::red;
using window_test::ScreenAfter;
using window_test::Solid;

constexpr milliseconds blankingTimeout { 3000 };

// The console at 800x600 on a display whose connector offers 1024x768 first, blanking after
// 3 s, and the console's frame with room to pan: on virtio-gpu, which scans out from where the
// frame is panned to (bochs always shows a frame from its top).
MachineSetup BootedOtherwise()
{
    MachineSetup setup { .display = Display::VirtioGpu, .size = { 1024, 768 } };
    setup.kernelArguments = "video=Virtual-1:800x600 consoleblank=3 drm_kms_helper.drm_fbdev_overalloc=200";
    return setup;
}

bool Blanked(ConsoleMachine& machine) { return machine.Run("console_state blanked /dev/tty1").output == "blanked\n"; }

// Whether the monitor is powered, as the DRM connector's DPMS says: the blanking of a text
// console powers it down, which the emulated display's picture does not show. Through a node of
// the device's own, which stays when /dev/dri is hidden.
std::string Power(ConsoleMachine& machine) { return machine.Run("console_state power /run/card").output; }

// Waits for the kernel's blanking timer to fire on the console in front.
testing::AssertionResult WaitUntilBlanked(ConsoleMachine& machine)
{
    if (window_test::WaitUntil([&] { return Blanked(machine); }, guestPatience))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the console's blanking never came on";
}

// Waits for the blanking to power the monitor down, as it does to the console's text.
testing::AssertionResult WaitUntilPoweredDown(ConsoleMachine& machine)
{
    if (!WaitUntilBlanked(machine))
        return testing::AssertionFailure() << "the console's blanking never came on";
    if (window_test::WaitUntil([&] { return Power(machine) == "off\n"; }, guestPatience))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the blanking did not power the monitor down";
}

// A key the program does nothing with, which the kernel takes as activity: the blanking's timer
// starts again.
void Poke(ConsoleMachine& machine) { machine.PressKeys({ "shift" }); }

class ConsoleAsBooted : public testing::Test {
protected:
    void Boot(const MachineSetup& setup)
    {
        machine_ = std::make_unique<ConsoleMachine>(setup);
        rowHeight_ = ConsoleRowHeight(*machine_);
        console_ = ReadConsoleState(*machine_);
    }

    void ExpectEndsCleanly(ConsoleRun& run, const ScreenImage& before, int status = 0)
    {
        ASSERT_EQ(run.WaitForExit(), status);
        if (status == 0) {
            EXPECT_EQ(run.Stderr(), "");
        }
        ASSERT_TRUE(WaitForConsoleState(*machine_, console_));
        ASSERT_TRUE(machine_->WaitForScreen(ShowsTextAsBefore(before, rowHeight_)));
    }

    // The ring to the pattern by Space, every device pixel at the console's size.
    void ExpectRing(ConsoleRun& run)
    {
        ASSERT_TRUE(run.WaitForScreen(Solid(red)));
        for (long advances = 1; advances <= model::advancesToPattern; ++advances) {
            machine_->PressKeys({ "spc" });
            ASSERT_TRUE(run.WaitForScreen(ScreenAfter(advances, machine_->Size()))) << "after " << advances << " Space";
        }
    }

    // The program's red held for three of the blanking's timeouts after the last key the kernel
    // saw (typed before red showed). No event marks a timeout there: the kernel counts a console
    // in graphics mode as blanked from the moment it is (TIOCL_BLANKEDSCREEN says so), which is
    // what leaves its timer nothing to do, so the screen is watched for that long instead.
    void ExpectRedThroughBlanking(ConsoleRun& run)
    {
        ASSERT_TRUE(run.WaitForScreen(Solid(red)));
        EXPECT_TRUE(Blanked(*machine_)) << "the console under the program is not counted as blanked";
        const window_test::Deadline watched { 3 * blankingTimeout };
        do {
            const ScreenImage shown = machine_->Screen();
            ASSERT_TRUE(Solid(red)(shown))
                << "while the blanking's timeouts passed" << window_test::SaveForInspection(shown);
            ASSERT_EQ(Power(*machine_), "on\n") << "while the blanking's timeouts passed";
        } while (!watched.Passed());
    }

    std::unique_ptr<ConsoleMachine> machine_;
    int rowHeight_ = 0;
    ConsoleState console_;
};

TEST_F(ConsoleAsBooted, KeepsBlankingAwayAndFollowsTheConsolesModeAndPanning)
{
    ASSERT_NO_FATAL_FAILURE(Boot(BootedOtherwise()));
    ASSERT_EQ(machine_->Size(), (ScreenSize { 800, 600 })) << "video= did not set the console's mode";

    {
        SCOPED_TRACE("the kernel's blanking: on the console, not on the test screen, and on the console again");
        ASSERT_EQ(machine_->Run("cp -a /dev/dri/card0 /run/card").status, 0);
        Poke(*machine_);
        const ScreenImage before = MarkConsole(*machine_, "blanking");
        ASSERT_TRUE(WaitUntilPoweredDown(*machine_)) << "without the program";
        Poke(*machine_);
        ASSERT_TRUE(machine_->WaitForScreen(ShowsTextAsBefore(before, rowHeight_)));
        {
            auto run = std::make_unique<ConsoleRun>(*machine_, "displaytest", "blanking");
            ASSERT_NO_FATAL_FAILURE(ExpectRedThroughBlanking(*run));
            machine_->PressKeys({ "esc" });
            ASSERT_NO_FATAL_FAILURE(ExpectEndsCleanly(*run, before));
        }
        ASSERT_TRUE(WaitUntilPoweredDown(*machine_)) << "after the program";
        Poke(*machine_);

        SCOPED_TRACE("on the DRM device's frame buffer, which the console draws in too");
        ASSERT_EQ(machine_->Run("mount -t tmpfs none /dev/dri").status, 0);
        {
            auto run = std::make_unique<ConsoleRun>(*machine_, "displaytest", "blanking");
            ASSERT_NO_FATAL_FAILURE(ExpectRedThroughBlanking(*run));
            machine_->PressKeys({ "esc" });
            ASSERT_EQ(run->WaitForExit(), 0);
        }
        ASSERT_EQ(machine_->Run("umount /dev/dri").status, 0);
        // No more blanking for the cases below (setterm -blank 0).
        ASSERT_EQ(machine_->Run("printf '\\033[9;0]' >/dev/tty1").status, 0);
        Poke(*machine_);
        ASSERT_TRUE(WaitForConsoleState(*machine_, console_));
    }

    {
        SCOPED_TRACE("a console at a mode other than the connector's first");
        const ScreenImage before = MarkConsole(*machine_, "mode of the command line");
        ConsoleRun run(*machine_, "displaytest", "mode of the command line");
        ASSERT_NO_FATAL_FAILURE(ExpectRing(run));
        machine_->PressKeys({ "esc" });
        ASSERT_NO_FATAL_FAILURE(ExpectEndsCleanly(run, before));
    }

    {
        SCOPED_TRACE("the console's panned frame put back by the program alone, however it ends");
        ASSERT_TRUE(HoldDeviceWithoutConsole(*machine_, "console_state pan /dev/fb0 600"));
        ConsoleState panned = ReadConsoleState(*machine_);
        ASSERT_TRUE(panned.scanout.ends_with("+0+600")) << panned.scanout;
        struct WayOut {
            const char* name;
            const char* signal; // nullptr: Escape
            int status;
        };
        for (const WayOut way : { WayOut { "Escape", nullptr, 0 }, WayOut { "SIGSEGV", "SEGV", 128 + 11 },
                 WayOut { "SIGKILL", "KILL", 128 + 9 } }) {
            SCOPED_TRACE(way.name);
            ConsoleRun run(*machine_, "displaytest", way.name);
            ASSERT_TRUE(run.WaitForScreen(Solid(red)));
            if (way.signal)
                ASSERT_EQ(
                    machine_->Run(std::string("kill -") + way.signal + " " + std::to_string(run.Pid())).status, 0);
            else
                machine_->PressKeys({ "esc" });
            ASSERT_EQ(run.WaitForExit(), way.status);
            ASSERT_TRUE(WaitForConsoleState(*machine_, panned)) << "the CRTC does not show the console's frame again";
        }
        // The last case of the boot: the console is not looked at again.
        EXPECT_TRUE(LetGoOfDevice(*machine_));
    }
}

TEST_F(ConsoleAsBooted, TwoGraphicsDevicesTheConsoleOnTheSecond)
{
    MachineSetup setup { .display = Display::Bochs, .size = { 1024, 768 } };
    setup.consoleOnSecondDisplay = true;
    ASSERT_NO_FATAL_FAILURE(Boot(setup));
    const ScreenImage first = machine_->OtherScreen();
    const ScreenImage before = MarkConsole(*machine_, "two devices");
    ConsoleRun run(*machine_, "displaytest", "two devices");
    ASSERT_NO_FATAL_FAILURE(ExpectRing(run));
    const ScreenImage firstMeanwhile = machine_->OtherScreen();
    EXPECT_TRUE(window_test::MatchesImage(firstMeanwhile, first))
        << "the device the console is not on changed" << window_test::SaveForInspection(firstMeanwhile);
    machine_->PressKeys({ "esc" });
    ASSERT_NO_FATAL_FAILURE(ExpectEndsCleanly(run, before));
}

} // namespace
} // namespace console_test
