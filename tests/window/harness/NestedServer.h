#pragma once
// An X server in a window of another (Xephyr on a private Xvfb), whose screen follows its window
// when the host resizes it, as a nested desktop's does.

#include "harness/ChildProcess.h"
#include "harness/ScreenImage.h"
#include "harness/XvfbServer.h"

#include <memory>
#include <string>

struct _XDisplay;

namespace window_test {

class NestedServer {
public:
    // Returns once the nested server accepts X clients. Throws std::runtime_error, with what
    // it printed, if it does not come up.
    explicit NestedServer(ScreenSize size);
    ~NestedServer(); // stops it by its pid, then its host
    NestedServer(const NestedServer&) = delete;
    NestedServer& operator=(const NestedServer&) = delete;

    [[nodiscard]] std::string DisplayName() const { return ":" + std::to_string(display_number_); }
    [[nodiscard]] std::string Log() const { return log_.Contents(); }

    // Resizes its window on the host, as the host's window manager or its user does; returns once
    // the host has done it.
    void ResizeFromHost(ScreenSize size);

private:
    XvfbServer host_ { { 1600, 1200 } };
    _XDisplay* hostDisplay_ = nullptr;
    CaptureFile log_ { "xephyr-log" };
    std::unique_ptr<ChildProcess> process_;
    int display_number_ = -1;
};

} // namespace window_test
