#pragma once
// The test's own Wayland client of the compositor: it reads an output's pixels through
// wlr-screencopy, in the output's device pixels, as the compositor composed them.

#include "harness/ScreenImage.h"

#include <memory>
#include <optional>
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

    // A rectangle of an output in its logical units, as the compositor lays outputs out.
    struct Region {
        int x = 0;
        int y = 0;
        int width = 1;
        int height = 1;
    };
    // What that part of the output shows, in device pixels; cheap enough to poll for the next frame.
    [[nodiscard]] ScreenImage CaptureRegion(const std::string& outputName, const Region& region);

    struct Connection;

private:
    [[nodiscard]] ScreenImage Copy(
        const std::string& outputName, bool withPointer, const std::optional<Region>& region);

    std::unique_ptr<Connection> connection_;
};

} // namespace wayland_test
