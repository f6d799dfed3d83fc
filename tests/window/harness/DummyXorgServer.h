#pragma once
// A private Xorg on the dummy video driver: no hardware, but a RandR output per head with a CRTC
// of its own, as a machine with two monitors on two connectors has (Xvfb has one output, which
// RandR monitors can only split).

#include "harness/ChildProcess.h"
#include "harness/ScreenImage.h"
#include "harness/TempFolder.h"

#include <memory>
#include <string>

namespace window_test {

class DummyXorgServer {
public:
    // Why a dummy Xorg cannot run here (not root, no driver), or empty if it can.
    [[nodiscard]] static std::string WhyNot();

    // Starts Xorg with a framebuffer of the given size, at depth 24, its first output on and the
    // others off, and returns once it accepts connections. Throws std::runtime_error, with what
    // it printed, if it does not come up.
    explicit DummyXorgServer(ScreenSize framebuffer);
    ~DummyXorgServer(); // stops it by its pid, removes its folder
    DummyXorgServer(const DummyXorgServer&) = delete;
    DummyXorgServer& operator=(const DummyXorgServer&) = delete;

    [[nodiscard]] std::string DisplayName() const { return ":" + std::to_string(display_number_); }
    [[nodiscard]] std::string Log() const;

private:
    TempFolder folder_ { "xorg" }; // its configuration and log
    CaptureFile output_ { "xorg-output" };
    std::unique_ptr<ChildProcess> process_;
    int display_number_ = -1;
};

// Both outputs on, as a display settings tool sets them: of unlike sizes, the second lower than
// the first. A connection opened after this learns the screen's new size.
inline const Rect dummyFirstOutput { 0, 0, { 1024, 768 } };
inline const Rect dummySecondOutput { 1024, 84, { 800, 600 } };
void TurnOnBothOutputs(const std::string& display);

} // namespace window_test
