#pragma once
// A private KWin for one test on its X11 back end inside a private Xvfb (CompositorOnXvfb), on a
// D-Bus session bus of its own: one output of a logical size at a scale, whose X window is the
// output's device size. Where there is no GPU, KWin 6's virtual back end composites with
// QPainter and takes no screenshots; on this back end its pixels are still read.

#include "harness/CompositorOnXvfb.h"
#include "harness/PrivateSessionBus.h"

#include <string>

namespace wayland_test {

class KwinX11Compositor : public CompositorOnXvfb {
public:
    // Starts KWin with one output of logicalSize at scale ("1.5"), device pixels in an X screen
    // of device size, and returns once its socket answers and its output window is mapped.
    // Throws std::runtime_error, with KWin's log, if not.
    KwinX11Compositor(window_test::ScreenSize logicalSize, const std::string& scale, window_test::ScreenSize device);
    ~KwinX11Compositor(); // stops KWin before its bus, then its Xvfb, and removes its folder

private:
    window_test::PrivateSessionBus bus_;
};

} // namespace wayland_test
