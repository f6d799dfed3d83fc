#pragma once
// A private KWin for one test on its X11 back end inside a private Xvfb, on a D-Bus session bus
// of its own: one output of a logical size at a scale, whose X window is the output's device
// size, so what it shows is read back from the X server, and keys and clicks reach it as the X
// server's own input (XTest) on that window. Where there is no GPU, KWin 6's virtual back end
// composites with QPainter and takes no screenshots; on this back end its pixels are still read.

#include "harness/ChildProcess.h"
#include "harness/XClient.h"
#include "harness/XvfbServer.h"

#include <memory>
#include <string>
#include <vector>

namespace wayland_test {

class KwinX11Compositor {
public:
    // Starts KWin with one output of logicalSize at scale ("1.5"), device pixels in an X screen
    // of device size, and returns once its socket answers and its output window is mapped.
    // Throws std::runtime_error, with KWin's log, if not.
    KwinX11Compositor(window_test::ScreenSize logicalSize, const std::string& scale, window_test::ScreenSize device);
    ~KwinX11Compositor(); // stops KWin, its bus and its Xvfb by their pids, and removes its folder
    KwinX11Compositor(const KwinX11Compositor&) = delete;
    KwinX11Compositor& operator=(const KwinX11Compositor&) = delete;

    [[nodiscard]] std::string Log() const { return log_.Contents(); }
    [[nodiscard]] std::vector<std::string> SessionEnvironment() const;
    // The X server's side: the output's pixels and the input into it.
    [[nodiscard]] window_test::XClient& X() { return *x_; }

private:
    window_test::XvfbServer xvfb_;
    std::string runtimeDir_;
    std::string busAddress_;
    std::string socketName_ = "wayland-kwin-x11";
    window_test::CaptureFile busLog_ { "kwin-x11-bus-log" };
    window_test::CaptureFile log_ { "kwin-x11-log" };
    std::unique_ptr<window_test::ChildProcess> bus_;
    std::unique_ptr<window_test::ChildProcess> process_;
    std::unique_ptr<window_test::XClient> x_;
};

} // namespace wayland_test
