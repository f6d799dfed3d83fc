#pragma once
// A program typed at the virtual machine's text console, as a user starts it there.

#include "harness/ConsoleMachine.h"

#include <optional>
#include <string>
#include <vector>

namespace console_test {

class ConsoleRun {
public:
    // Clears the console and writes marker on its first line, then types the command at the
    // console's shell; returns once the program has started.
    ConsoleRun(ConsoleMachine& machine, const std::string& command, const std::string& marker);
    // A program still running is killed, so that a failed case does not hold up the next.
    ~ConsoleRun();
    ConsoleRun(const ConsoleRun&) = delete;
    ConsoleRun& operator=(const ConsoleRun&) = delete;

    [[nodiscard]] int Pid() const { return pid_; }
    // The exit status once it has ended; nullopt if it still runs after timeout.
    std::optional<int> WaitForExit(milliseconds timeout = programPatience);
    // Waits for the program to be gone when what started it (the console's shell, the command
    // that records its status) may have gone with it.
    testing::AssertionResult WaitUntilGone(milliseconds timeout = programPatience);
    [[nodiscard]] std::string Stderr();

    // Waits for the screen to pass check while the program runs; fails at once if it ends.
    testing::AssertionResult WaitForScreen(const ScreenCheck& check, milliseconds timeout = guestPatience);
    // Waits until the program holds the guest's file at path open.
    testing::AssertionResult WaitUntilHolds(const std::string& path, milliseconds timeout = guestPatience);

private:
    ConsoleMachine& machine_;
    int pid_ = 0;
    bool ended_ = false;
};

// Clears the console and writes marker on its first line, as it is before a program starts;
// returns the screen once it shows that.
ScreenImage MarkConsole(ConsoleMachine& machine, const std::string& marker);

// The text console's characters, one string a row.
std::vector<std::string> ConsoleText(ConsoleMachine& machine);

// What a program leaves behind on the console that the screen does not show: the terminal's
// mode, keyboard mode and switching ("text unicode auto", as KDGETMODE, KDGKBMODE and
// VT_GETMODE tell), and the frame the display's CRTC scans out ("ID WIDTHxHEIGHT"; empty on a
// machine without a DRM device).
struct ConsoleState {
    std::string terminal;
    std::string scanout;
    friend bool operator==(const ConsoleState&, const ConsoleState&) = default;
};
ConsoleState ReadConsoleState(ConsoleMachine& machine);
// Waits until the console is in state again, as the console (or a program's guardian) may put
// it back a moment after the program has ended.
testing::AssertionResult WaitForConsoleState(ConsoleMachine& machine, const ConsoleState& state);
// Types a command at the console's shell and waits until it has run.
testing::AssertionResult TypedCommandRuns(ConsoleMachine& machine);

// The console's DRM device held open by another process, as a seat manager holds it, and no
// frame-buffer console bound to it, so that the kernel puts nothing back when a program ends:
// only a program's own restore brings the console's frame back onto the CRTC. `first` runs just
// before (e.g. a pan of the frame), in the same command. Undone by LetGoOfDevice.
testing::AssertionResult HoldDeviceWithoutConsole(ConsoleMachine& machine, const std::string& first = "");
// The frame-buffer console bound again and the device let go of.
testing::AssertionResult LetGoOfDevice(ConsoleMachine& machine);

// Passes when the console shows its text again: the first text row (the marker, not blank)
// in the same pixels as before.
ScreenCheck ShowsTextAsBefore(const ScreenImage& before, int rowHeight);
// The height in pixels of one text row on the console.
int ConsoleRowHeight(ConsoleMachine& machine);

} // namespace console_test
