// displaytest started by root without a terminal of the console's: as through sudo, which gives
// the command a pseudo-terminal of its own, or over the network. It takes the text console in
// front: the keys typed there never reach its shell, Ctrl+Alt+Fn switches away and back, and at
// the end the console shows its text again.

#include "harness/ConsoleMachine.h"
#include "harness/ConsoleRun.h"

#include <gtest/gtest.h>

#include <string>

namespace console_test {
namespace {

using window_test::green;
using window_test::red;
using window_test::Solid;

// The program's exit status once it has ended, read from where the command below leaves it.
std::optional<int> ExitStatus(ConsoleMachine& machine)
{
    std::optional<int> status;
    // A status never written is told by the empty result, not by the wait's own.
    static_cast<void>(window_test::WaitUntil(
        [&] {
            const GuestResult read = machine.Run("cat /run/detached.status 2>/dev/null");
            if (read.status == 0 && !read.output.empty())
                status = std::stoi(read.output);
            return status.has_value();
        },
        guestPatience));
    return status;
}

TEST(DisplaytestWithoutTerminal, TakesTheConsoleInFrontAndGivesItBack)
{
    ConsoleMachine machine({ Display::Bochs, { 1024, 768 } });
    const int rowHeight = ConsoleRowHeight(machine);
    const ScreenImage before = MarkConsole(machine, "no terminal");
    // A session of its own, with no controlling terminal, and nothing of the console's open.
    ASSERT_EQ(machine
                  .Run("(setsid displaytest </dev/null >/dev/null 2>/run/detached.stderr; "
                       "echo $? >/run/detached.status) &")
                  .status,
        0);
    EXPECT_TRUE(machine.WaitForScreen(Solid(red)));
    machine.Type("zzz\n");
    machine.PressKeys({ "spc" });
    EXPECT_TRUE(machine.WaitForScreen(Solid(green)));
    machine.PressKeys({ "ctrl", "alt", "f2" });
    EXPECT_TRUE(window_test::WaitUntil(
        [&] { return machine.Run("cat /sys/class/tty/tty0/active").output == "tty2\n"; }, guestPatience))
        << "Ctrl+Alt+F2 left the first console in front";
    machine.PressKeys({ "ctrl", "alt", "f1" });
    EXPECT_TRUE(machine.WaitForScreen(Solid(green)));
    machine.PressKeys({ "esc" });
    EXPECT_EQ(ExitStatus(machine), 0);
    EXPECT_EQ(machine.Run("cat /run/detached.stderr").output, "");
    EXPECT_TRUE(machine.WaitForScreen(ShowsTextAsBefore(before, rowHeight)));
    for (const std::string& row : ConsoleText(machine))
        EXPECT_EQ(row.find('z'), std::string::npos) << "the console's shell got a key typed at the program: " << row;
}

} // namespace
} // namespace console_test
