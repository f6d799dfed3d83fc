#pragma once
// A private headless sway for one test, in a runtime folder of its own, so tests can run in parallel.

#include "harness/ChildProcess.h"
#include "harness/ScreenImage.h"
#include "harness/SwayIpc.h"
#include "harness/TestUser.h"

#include <memory>
#include <string>
#include <vector>

namespace wayland_test {

using window_test::ScreenSize;

// One headless output, HEADLESS-1 for the first: its mode in device pixels and its scale as sway
// reads it ("1", "2", "1.5").
struct OutputSetup {
    ScreenSize mode;
    std::string scale = "1";

    // Its size in the layout: the device size over the scale, rounded up as sway does.
    [[nodiscard]] ScreenSize LogicalSize() const;
};

// What sway shows where no window is, with no wallpaper: its own grey, on every device pixel at
// any scale (swaybg's wallpaper leaves the last row and column at a fractional scale). Neither
// black nor any screen's colour, so an uncovered row or column shows.
inline constexpr window_test::Rgb desktopColour = 0x3F3F3F;

// The output's name in sway: HEADLESS-1 for the first.
[[nodiscard]] std::string OutputName(std::size_t index);

class SwayCompositor {
public:
    // Starts sway with these outputs side by side, the first at the left, and returns once its
    // Wayland and IPC sockets answer. Throws std::runtime_error, with sway's log, if it does not.
    explicit SwayCompositor(const std::vector<OutputSetup>& outputs);
    ~SwayCompositor(); // stops it by its pid and removes its folder
    SwayCompositor(const SwayCompositor&) = delete;
    SwayCompositor& operator=(const SwayCompositor&) = delete;

    [[nodiscard]] const std::string& RuntimeDir() const { return runtimeDir_.Path(); }
    [[nodiscard]] const std::string& SocketPath() const { return socketPath_; } // for WAYLAND_DISPLAY
    [[nodiscard]] const std::vector<OutputSetup>& Outputs() const { return outputs_; }
    [[nodiscard]] std::string Log() const { return log_.Contents(); }

    // Where the outputs lie in the layout, in logical units: side by side from the left.
    [[nodiscard]] int LogicalLeft(std::size_t output) const;
    [[nodiscard]] ScreenSize LogicalLayoutSize() const;

    // One or more sway commands (`output HEADLESS-1 scale 2`, `seat - cursor press button1`).
    testing::AssertionResult Command(const std::string& command) { return ipc_->Command(command); }
    [[nodiscard]] SwayIpc& Ipc() { return *ipc_; }

    // Ends sway at once, the way a crashed compositor goes.
    void Kill();
    // sway's own process, e.g. to stop it answering with SIGSTOP.
    [[nodiscard]] pid_t Pid() const { return process_->Pid(); }

private:
    std::vector<OutputSetup> outputs_;
    TestUserFolder runtimeDir_;
    std::string socketPath_;
    window_test::CaptureFile log_ { "sway-log" };
    std::unique_ptr<window_test::ChildProcess> process_;
    std::unique_ptr<SwayIpc> ipc_;
};

} // namespace wayland_test
