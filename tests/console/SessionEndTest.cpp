// The console given back usable however the session around displaytest ends, and whatever state
// an earlier program left the console in: afterwards tty1 is in text mode with the keyboard mode
// the console runs with and the kernel switching it (read directly: KDGETMODE, KDGKBMODE,
// VT_GETMODE), the console's own frame is on the display's CRTC, and a command typed at a shell
// on tty1 runs. One boot a test, shared by its cases.

#include "harness/ConsoleMachine.h"
#include "harness/ConsoleRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace console_test {
namespace {

using window_test::green;
using window_test::red;
using window_test::Solid;

class SessionEnd : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        machine_ = std::make_unique<ConsoleMachine>(MachineSetup { Display::Bochs, { 1024, 768 } });
        console_ = ReadConsoleState(*machine_);
    }
    static void TearDownTestSuite() { machine_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(machine_) << "the machine did not boot";
        ASSERT_TRUE(console_.terminal.starts_with("text ")) << console_.terminal;
    }

    // The console's shell, started again when a case has ended its session.
    static void EnsureShell() { ASSERT_EQ(machine_->Run("! gone 0 $(cat /run/shell.pid) || console_shell").status, 0); }

    static int ShellPid() { return std::stoi(machine_->Run("cat /run/shell.pid").output); }

    static void WaitUntilGone(int pid)
    {
        ASSERT_EQ(machine_->Run("gone " + GuestSeconds(programPatience) + " " + std::to_string(pid)).status, 0)
            << "process " << pid << " never ended";
    }

    // What every case ends with: the console as it was, and usable from its keyboard.
    static void ExpectConsoleUsable()
    {
        ASSERT_TRUE(WaitForConsoleState(*machine_, console_));
        ASSERT_NO_FATAL_FAILURE(EnsureShell());
        EXPECT_TRUE(TypedCommandRuns(*machine_));
    }

    static inline std::unique_ptr<ConsoleMachine> machine_;
    static inline ConsoleState console_;
};

// The session ends under the program while it shows red.
struct SessionEnding {
    const char* name;
    // true: the program itself leads tty1's session (as setsid -c, openvt -s or a service with a
    // terminal start it); false: it runs from the console's shell, which leads it.
    bool programLeads;
    // Ends the session; pid is the program's.
    std::function<void(ConsoleMachine&, int pid)> end;
};

const SessionEnding sessionEndings[] = {
    { "the program leading the session, killed", true,
        [](ConsoleMachine& machine, int pid) {
            EXPECT_EQ(machine.Run("kill -KILL " + std::to_string(pid)).status, 0);
        } },
    { "the session's shell killed under it", false,
        [](ConsoleMachine& machine, int) { EXPECT_EQ(machine.Run("kill -KILL $(cat /run/shell.pid)").status, 0); } },
    { "the terminal hung up, as a session's end does", false,
        [](ConsoleMachine& machine, int) { EXPECT_EQ(machine.Run("console_state hangup /dev/tty1").status, 0); } },
};

TEST_F(SessionEnd, GivesTheConsoleBackUsable)
{
    for (const SessionEnding& ending : sessionEndings) {
        SCOPED_TRACE(ending.name);
        ASSERT_NO_FATAL_FAILURE(EnsureShell());
        MarkConsole(*machine_, ending.name);
        const int shell = ShellPid();
        int pid = 0;
        std::unique_ptr<ConsoleRun> run;
        if (ending.programLeads) {
            // tty1 is free for a session of the program's own once its shell has gone.
            ASSERT_EQ(machine_->Run("kill -KILL " + std::to_string(shell)).status, 0);
            ASSERT_NO_FATAL_FAILURE(WaitUntilGone(shell));
            ASSERT_EQ(machine_
                          ->Run("rm -f /run/pid; (setsid -c sh -c 'echo $$ >/run/pid; exec displaytest' </dev/tty1 "
                                ">/dev/tty1 2>/run/stderr &)")
                          .status,
                0);
            const std::string started = machine_->Run("started " + GuestSeconds(programPatience)).output;
            ASSERT_FALSE(started.empty()) << "the program never started";
            pid = std::stoi(started);
            ASSERT_TRUE(machine_->WaitForScreen(Solid(red)));
        } else {
            run = std::make_unique<ConsoleRun>(*machine_, "displaytest", ending.name);
            pid = run->Pid();
            ASSERT_TRUE(run->WaitForScreen(Solid(red)));
        }
        ending.end(*machine_, pid);
        if (run) {
            ASSERT_TRUE(run->WaitUntilGone());
            // The session ends with its leader.
            ASSERT_NO_FATAL_FAILURE(WaitUntilGone(shell));
        } else {
            ASSERT_NO_FATAL_FAILURE(WaitUntilGone(pid));
        }
        ASSERT_NO_FATAL_FAILURE(ExpectConsoleUsable());
    }
}

// A console that an earlier program left broken is given back in the state the console runs
// with, not in the one found.
TEST_F(SessionEnd, GivesTheConsoleBackAsItRunsWhateverItFound)
{
    for (const char* found : { "off", "graphics" }) {
        SCOPED_TRACE(std::string("found ") + found);
        ASSERT_NO_FATAL_FAILURE(EnsureShell());
        const std::string marker = std::string("found ") + found;
        const ScreenImage before = MarkConsole(*machine_, marker);
        ConsoleRun run(*machine_, std::string("with_console ") + found + " displaytest", marker);
        ASSERT_TRUE(run.WaitForScreen(Solid(red)));
        machine_->PressKeys({ "spc" });
        ASSERT_TRUE(run.WaitForScreen(Solid(green)));
        machine_->PressKeys({ "esc" });
        ASSERT_EQ(run.WaitForExit(), 0);
        EXPECT_EQ(run.Stderr(), "");
        ASSERT_NO_FATAL_FAILURE(ExpectConsoleUsable());
        EXPECT_TRUE(machine_->WaitForScreen(ShowsTextAsBefore(before, ConsoleRowHeight(*machine_))));
    }
}

} // namespace
} // namespace console_test
