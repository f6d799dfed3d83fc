#pragma once
// A private Xvfb for one test: it picks a free display number itself, so tests can run in parallel.

#include "harness/ChildProcess.h"
#include "harness/ScreenImage.h"

#include <memory>
#include <string>

namespace window_test {

class XvfbServer {
public:
    // Starts Xvfb with one screen of the given size at depth 24 and returns once it accepts
    // connections. Throws std::runtime_error, with what Xvfb printed, if it does not come up.
    explicit XvfbServer(ScreenSize size);
    ~XvfbServer(); // stops it by its pid
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    [[nodiscard]] int DisplayNumber() const { return display_number_; }
    [[nodiscard]] std::string DisplayName() const { return ":" + std::to_string(display_number_); }
    [[nodiscard]] ScreenSize Size() const { return size_; }
    [[nodiscard]] std::string Log() const { return log_.Contents(); }

private:
    ScreenSize size_;
    CaptureFile log_{"xvfb-log"};
    std::unique_ptr<ChildProcess> process_;
    int display_number_ = -1;
};

} // namespace window_test
