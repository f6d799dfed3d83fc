#pragma once
// A private KWin on its virtual backend for one test, on a D-Bus session bus of its own: one
// output of a logical size at a scale, fractional scales given to clients through
// wp_fractional_scale_v1. Its output is read back in device pixels through its screenshot
// interface, and keys reach it through fake input; both are open to the test, as KWin is
// started without its permission checks.

#include "harness/ChildProcess.h"
#include "harness/PrivateSessionBus.h"
#include "harness/ScreenImage.h"
#include "harness/TestUser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace wayland_test {

class KwinCompositor {
public:
    // Starts KWin with one output of logicalSize at scale ("1.5"), and returns once its socket
    // takes connections. Throws std::runtime_error, with KWin's log, if it does not.
    // With `xwayland`, KWin runs its X server for X11 programs too (ProgramEnvironmentOnX11).
    // With `lockScreen`, KWin runs its screen locker, which owns org.freedesktop.ScreenSaver.
    KwinCompositor(
        window_test::ScreenSize logicalSize, const std::string& scale, bool xwayland = false, bool lockScreen = false);
    // The address of KWin's session bus.
    [[nodiscard]] std::string BusAddress() const { return bus_->Address(); }
    ~KwinCompositor(); // stops it by its pid and removes its folder
    KwinCompositor(const KwinCompositor&) = delete;
    KwinCompositor& operator=(const KwinCompositor&) = delete;

    [[nodiscard]] const std::string& RuntimeDir() const { return runtimeDir_.Path(); }
    [[nodiscard]] const std::string& SocketName() const { return socketName_; }
    [[nodiscard]] std::string Log() const { return log_.Contents(); }
    // The environment a program started in this session has.
    [[nodiscard]] std::vector<std::string> ProgramEnvironment() const;
    // The environment of a program of this session that has only KWin's X server (Xwayland),
    // as an X11 program has: DISPLAY and no WAYLAND_DISPLAY. Throws std::runtime_error if KWin
    // started none.
    [[nodiscard]] std::vector<std::string> ProgramEnvironmentOnX11() const;

    // What the output shows, in its device pixels. Throws std::runtime_error if KWin does not say.
    [[nodiscard]] window_test::ScreenImage Capture();
    // Presses and releases a key (a Linux key code: KEY_SPACE, KEY_ESC) on KWin's keyboard.
    testing::AssertionResult Tap(int keyCode);
    // Presses and releases it `times` times, as fast as KWin takes them.
    testing::AssertionResult Flood(int keyCode, long times);
    // A line to KWin's touch screen (fake input), as the kwin tool's "touch" verb reads them:
    // "down ID X Y", "motion ID X Y" in logical units, "up ID", "cancel". Passes once KWin has it.
    // The fingers stay down from one call to the next, until the compositor is stopped.
    testing::AssertionResult Touch(const std::string& command);
    // Gives KWin's seat its touch screen now, before a program that is to read it starts.
    testing::AssertionResult PlugTouchScreen();
    // Sets the output's scale ("1.25") as the desktop's display settings do.
    testing::AssertionResult SetScale(const std::string& scale);

private:
    // Runs the test's KWin tool as KWin's own user, its output to stdout_fd.
    testing::AssertionResult RunTool(const std::vector<std::string>& arguments, int stdout_fd);
    // Waits for the touch tool's next "ok", which says it has done what it was asked.
    testing::AssertionResult TouchAnswer(const std::string& asked);

    TestUserFolder runtimeDir_;
    std::string socketName_ = "wayland-kwin";
    std::unique_ptr<window_test::PrivateSessionBus> bus_;
    std::string toolPath_;
    window_test::CaptureFile log_ { "kwin-log" };
    std::unique_ptr<window_test::ChildProcess> process_;
    std::unique_ptr<window_test::ChildProcess> touchTool_;
    int touchCommands_ = -1; // written by the test, read by the tool
    int touchAnswers_ = -1;  // the other way
};

} // namespace wayland_test
