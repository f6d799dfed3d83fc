#pragma once
// A private Weston for one test, on its X11 back end inside a private Xvfb (CompositorOnXvfb).
// Weston draws with pixman, as it does where no GPU is.

#include "harness/CompositorOnXvfb.h"

namespace wayland_test {

class WestonCompositor : public CompositorOnXvfb {
public:
    // Starts Weston with one output of device size at a whole scale, and returns once its socket
    // answers and its output window is mapped. Throws std::runtime_error, with Weston's log, if not.
    WestonCompositor(window_test::ScreenSize device, int scale);
};

} // namespace wayland_test
