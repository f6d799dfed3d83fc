#pragma once
// A private KWin on its virtual backend for one test: one output of a logical size at a scale,
// fractional scales given to clients through wp_fractional_scale_v1. It offers no way to read
// the output back or to type on it without D-Bus, so tests on it read what the program says to
// it instead.

#include "harness/ChildProcess.h"
#include "harness/ScreenImage.h"

#include <memory>
#include <string>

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

private:
    std::string runtimeDir_;
    std::string socketName_ = "wayland-kwin";
    window_test::CaptureFile log_ { "kwin-log" };
    std::unique_ptr<window_test::ChildProcess> process_;
};

} // namespace wayland_test
