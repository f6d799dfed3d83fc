#pragma once
// A private KWin on its virtual backend for one test, on a D-Bus session bus of its own: one
// output of a logical size at a scale, fractional scales given to clients through
// wp_fractional_scale_v1. Its output is read back in device pixels through its screenshot
// interface, and keys reach it through fake input; both are open to the test, as KWin is
// started without its permission checks.

#include "harness/ChildProcess.h"
#include "harness/ScreenImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace wayland_test {

class KwinCompositor {
public:
    // Starts KWin with one output of logicalSize at scale ("1.5"), and returns once its socket
    // takes connections. Throws std::runtime_error, with KWin's log, if it does not.
    KwinCompositor(window_test::ScreenSize logicalSize, const std::string& scale);
    ~KwinCompositor(); // stops it by its pid and removes its folder
    KwinCompositor(const KwinCompositor&) = delete;
    KwinCompositor& operator=(const KwinCompositor&) = delete;

    [[nodiscard]] const std::string& RuntimeDir() const { return runtimeDir_; }
    [[nodiscard]] const std::string& SocketName() const { return socketName_; }
    [[nodiscard]] std::string Log() const { return log_.Contents(); }
    // The environment a program started in this session has.
    [[nodiscard]] std::vector<std::string> ProgramEnvironment() const;

    // What the output shows, in its device pixels. Throws std::runtime_error if KWin does not say.
    [[nodiscard]] window_test::ScreenImage Capture();
    // Presses and releases a key (a Linux key code: KEY_SPACE, KEY_ESC) on KWin's keyboard.
    testing::AssertionResult Tap(int keyCode);
    // Sets the output's scale ("1.25") as the desktop's display settings do.
    testing::AssertionResult SetScale(const std::string& scale);

private:
    // Runs the test's KWin tool as KWin's own user, its output to stdout_fd.
    testing::AssertionResult RunTool(const std::vector<std::string>& arguments, int stdout_fd);

    std::string runtimeDir_;
    std::string socketName_ = "wayland-kwin";
    std::string busAddress_;
    std::string toolPath_;
    window_test::CaptureFile busLog_ { "kwin-bus-log" };
    window_test::CaptureFile log_ { "kwin-log" };
    std::unique_ptr<window_test::ChildProcess> bus_;
    std::unique_ptr<window_test::ChildProcess> process_;
};

} // namespace wayland_test
