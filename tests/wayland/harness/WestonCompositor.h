#pragma once
// A private Weston for one test, on its X11 back end inside a private Xvfb: its one output is an X
// window the size of the X screen, so what the output shows is read back from the X server, and
// keys and clicks reach it as the X server's own input (XTest) on that window. Weston draws with
// pixman, as it does where no GPU is.

#include "harness/ChildProcess.h"
#include "harness/XClient.h"
#include "harness/XvfbServer.h"

#include <memory>
#include <string>
#include <vector>

namespace wayland_test {

class WestonCompositor {
public:
    // Starts Weston with one output of device size at a whole scale, and returns once its socket
    // answers and its output window is mapped. Throws std::runtime_error, with Weston's log, if not.
    WestonCompositor(window_test::ScreenSize device, int scale);
    ~WestonCompositor(); // stops it and its Xvfb by their pids, and removes its folder
    WestonCompositor(const WestonCompositor&) = delete;
    WestonCompositor& operator=(const WestonCompositor&) = delete;

    [[nodiscard]] std::string Log() const { return log_.Contents(); }
    [[nodiscard]] std::vector<std::string> SessionEnvironment() const;
    // The X server's side: the output's pixels and the input into it.
    [[nodiscard]] window_test::XClient& X() { return *x_; }

private:
    window_test::XvfbServer xvfb_;
    std::string runtimeDir_;
    std::string socketName_ = "wayland-weston";
    window_test::CaptureFile log_ { "weston-log" };
    std::unique_ptr<window_test::ChildProcess> process_;
    std::unique_ptr<window_test::XClient> x_;
};

} // namespace wayland_test
