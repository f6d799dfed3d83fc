#pragma once
// The test's own Wayland client of the compositor: it reads an output's pixels through
// wlr-screencopy, in the output's device pixels, as the compositor composed them.

#include "harness/ScreenImage.h"

#include <memory>
#include <string>

namespace wayland_test {

using window_test::ScreenImage;
using window_test::ScreenSize;

class OutputCapture {
public:
    // Connects to the compositor at socketPath. Throws std::runtime_error if it cannot, or if the
    // compositor offers no screencopy.
    explicit OutputCapture(const std::string& socketPath);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // The output's size in device pixels, as a capture would have it.
    [[nodiscard]] ScreenSize DeviceSize(const std::string& outputName);
    // What the output shows, with the pointer drawn in when withPointer. Throws
    // std::runtime_error if there is no such output or the compositor refuses the copy.
    [[nodiscard]] ScreenImage Capture(const std::string& outputName, bool withPointer = false);

    struct Connection;

private:
    std::unique_ptr<Connection> connection_;
};

} // namespace wayland_test
