#pragma once
// A private TigerVNC Xvnc: an X server whose screen a VNC viewer may resize (SetDesktopSize), as
// a remote desktop's viewer does when its window is resized. Its VNC side listens on a socket
// file of its own, never on the network.

#include "harness/ChildProcess.h"
#include "harness/ScreenImage.h"

#include <memory>
#include <string>

namespace window_test {

class XvncServer {
public:
    // Why Xvnc cannot run here, or empty if it can.
    [[nodiscard]] static std::string WhyNot();

    // Starts Xvnc with one screen of that size at depth 24; returns once it accepts connections.
    // Throws std::runtime_error, with what it printed, if it does not come up.
    explicit XvncServer(ScreenSize size);
    ~XvncServer(); // stops it by its pid
    XvncServer(const XvncServer&) = delete;
    XvncServer& operator=(const XvncServer&) = delete;

    [[nodiscard]] std::string DisplayName() const { return ":" + std::to_string(display_number_); }

    // Asks for that screen size as a viewer does: a VNC session with the ExtendedDesktopSize
    // extension and a SetDesktopSize for its one screen. Returns once the server has answered the
    // request; throws std::runtime_error if it refuses it.
    void AskForDesktopSize(ScreenSize size);

private:
    std::string folder_; // the VNC socket
    CaptureFile log_ { "xvnc-log" };
    std::unique_ptr<ChildProcess> process_;
    int display_number_ = -1;
};

} // namespace window_test
