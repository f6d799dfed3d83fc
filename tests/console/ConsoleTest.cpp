// displaytest started from the text console of a machine with no desktop, one boot per display:
// the ring exact on every device pixel, input from QEMU's keyboard and mouse, the ways out, and
// the console given back in text mode with what it showed before.

#include "harness/ConsoleMachine.h"
#include "harness/ConsoleRun.h"
#include "harness/ExpectedScreens.h"

#include <gtest/gtest.h>

#include <memory>

namespace console_test {
namespace {

using window_test::red;
using window_test::ScreenAfter;
using window_test::Solid;

struct Boot {
    MachineSetup setup;
    bool everyCase = true; // false: the ring and Escape only, where the emulated machine is slow
};

void PrintTo(const Boot& boot, std::ostream* out) { *out << Describe(boot.setup); }

ScreenCheck Not(ScreenCheck check, const char* what)
{
    return [check, what](const ScreenImage& shown) -> testing::AssertionResult {
        if (check(shown))
            return testing::AssertionFailure() << "the screen still shows " << what;
        return testing::AssertionSuccess();
    };
}

class DisplaytestOnConsole : public testing::TestWithParam<Boot> {
protected:
    void SetUp() override
    {
        machine_ = std::make_unique<ConsoleMachine>(GetParam().setup);
        rowHeight_ = ConsoleRowHeight(*machine_);
    }

    // The console with marker on its first line, as it is before displaytest starts.
    ScreenImage MarkedConsole(const std::string& marker)
    {
        machine_->Run("console_mark '" + marker + "'");
        return machine_->Screen();
    }

    std::unique_ptr<ConsoleRun> StartOnRed(const std::string& marker)
    {
        auto run = std::make_unique<ConsoleRun>(*machine_, "displaytest", marker);
        EXPECT_TRUE(run->WaitForScreen(Solid(red)));
        return run;
    }

    void ExpectEndsCleanly(ConsoleRun& run, const ScreenImage& before, const std::string& marker)
    {
        EXPECT_EQ(run.WaitForExit(), 0);
        EXPECT_EQ(run.Stderr(), "");
        EXPECT_TRUE(machine_->WaitForScreen(ShowsTextAsBefore(before, rowHeight_)));
        EXPECT_EQ(ConsoleText(*machine_).at(0), marker);
    }

    std::unique_ptr<ConsoleMachine> machine_;
    int rowHeight_ = 0;
};

// FIXME: enable once the console host is on main; until then the program finds no display here.
TEST_P(DisplaytestOnConsole, DISABLED_ShowsTheRingAndGivesTheConsoleBack)
{
    const ScreenSize size = GetParam().setup.size;
    {
        SCOPED_TRACE("the ring by Space and a click, a key typed meanwhile, Escape");
        const ScreenImage before = MarkedConsole("the ring");
        auto run = StartOnRed("the ring");
        machine_->Type("zzz"); // ignored by the program, and kept from the shell
        for (long advances = 1; advances <= 5; ++advances) {
            machine_->PressKeys({ "spc" });
            EXPECT_TRUE(run->WaitForScreen(ScreenAfter(advances, size))) << "after " << advances << " Space";
        }
        if (GetParam().everyCase) {
            SCOPED_TRACE("away to the second console and back, on the pattern");
            machine_->PressKeys({ "ctrl", "alt", "f2" });
            EXPECT_TRUE(run->WaitForScreen(Not(ScreenAfter(5, size), "the pattern")));
            EXPECT_EQ(run->WaitForExit(milliseconds { 0 }), std::nullopt) << "it ended on the switch";
            machine_->PressKeys({ "ctrl", "alt", "f1" });
            EXPECT_TRUE(run->WaitForScreen(ScreenAfter(5, size)));
        }
        machine_->MouseButton("left", true);
        machine_->MouseButton("left", false);
        EXPECT_TRUE(run->WaitForScreen(ScreenAfter(6, size)));
        machine_->PressKeys({ "esc" });
        ExpectEndsCleanly(*run, before, "the ring");
        for (const std::string& row : ConsoleText(*machine_))
            EXPECT_EQ(row.find('z'), std::string::npos) << "the shell got a key typed at the program: " << row;
    }
    if (!GetParam().everyCase)
        return;
    {
        SCOPED_TRACE("a right press");
        const ScreenImage before = MarkedConsole("right press");
        auto run = StartOnRed("right press");
        machine_->MouseButton("right", true);
        machine_->MouseButton("right", false);
        ExpectEndsCleanly(*run, before, "right press");
    }
    {
        SCOPED_TRACE("SIGTERM");
        const ScreenImage before = MarkedConsole("terminated");
        auto run = StartOnRed("terminated");
        EXPECT_EQ(machine_->Run("kill -TERM " + std::to_string(run->Pid())).status, 0);
        ExpectEndsCleanly(*run, before, "terminated");
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplaytestOnConsole,
    testing::Values(Boot { { Display::Bochs, { 1024, 768 } } }, Boot { { Display::Bochs, { 1023, 767 } } },
        Boot { { Display::Bochs, { 1920, 1080 } } }, Boot { { Display::Bochs, { 3840, 2160 } }, false },
        Boot { { Display::VirtioGpu, { 1280, 800 } } }),
    [](const auto& info) { return TestName(info.param.setup); });

} // namespace
} // namespace console_test
