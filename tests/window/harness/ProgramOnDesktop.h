#pragma once
// The program on a desktop closer to a user's than a bare server: a private Xvfb, the test's own
// connection, a window manager (openbox) if asked for, and then the program.

#include "harness/DesktopTools.h"
#include "harness/ProgramOnScreen.h"

#include <X11/Xlib.h>

#include <memory>
#include <optional>

namespace window_test {

enum class Manager { Absent, Openbox };

std::string Describe(Manager manager); // "NoWindowManager", "Openbox"

struct DesktopSetup {
    ScreenSize size { 320, 240 };
    Manager manager = Manager::Absent;
    XvfbOptions server;
    ProgramOptions program;
};

class ProgramOnDesktop {
public:
    explicit ProgramOnDesktop(const DesktopSetup& setup);

    testing::AssertionResult WaitForScreen(const ScreenCheck& check, milliseconds timeout = patience)
    {
        return WaitForScreenOf(*program, client, check, timeout);
    }
    testing::AssertionResult KeepsScreen(const ScreenCheck& check, milliseconds period = quietPeriod)
    {
        return KeepsScreenOf(*program, client, check, period);
    }
    // Waits for the program's window to be mapped, and returns it; nullopt if it never is.
    [[nodiscard]] std::optional<Window> WaitForMappedWindow();

    // Declared in the order they start; they stop in reverse, the program first.
    XvfbServer server;
    XClient client;
    std::optional<WindowManager> manager;
    std::unique_ptr<ProgramUnderTest> program;
};

} // namespace window_test
