#pragma once
// TigerVNC's Xvnc for one test, and the one thing a VNC viewer does to it that a test needs: ask
// for another desktop size (RFB's SetDesktopSize), which Xvnc carries out through RandR, the way
// it does when a user resizes the viewer's window.

#include "harness/ChildProcess.h"
#include "harness/RfbViewer.h"
#include "harness/ScreenImage.h"
#include "harness/TempFolder.h"

#include <memory>
#include <string>

namespace window_test {

class VncServer {
public:
    // Returns once Xvnc accepts X clients. Throws std::runtime_error, with what it printed, if it
    // does not come up.
    explicit VncServer(ScreenSize size);
    ~VncServer(); // hangs up the viewer, stops Xvnc by its pid, removes its folder
    VncServer(const VncServer&) = delete;
    VncServer& operator=(const VncServer&) = delete;

    [[nodiscard]] std::string DisplayName() const { return ":" + std::to_string(display_number_); }
    [[nodiscard]] std::string Log() const { return log_.Contents(); }

    // As a viewer whose window was resized: returns once Xvnc has answered that the desktop has
    // the new size. Throws std::runtime_error if it refuses or does not answer.
    void ResizeDesktopFromViewer(ScreenSize size);

private:
    CaptureFile log_ { "xvnc-log" };
    TempFolder folder_ { "xvnc" }; // the viewer's socket
    std::unique_ptr<ChildProcess> process_;
    int display_number_ = -1;
    std::unique_ptr<RfbViewer> viewer_; // from the first resize on
};

} // namespace window_test
