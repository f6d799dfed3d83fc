#include "harness/WestonCompositor.h"

namespace wayland_test {

WestonCompositor::WestonCompositor(window_test::ScreenSize device, int scale)
    : CompositorOnXvfb(device, "weston", "Weston")
{
    // --width and --height are the output's size in the layout; the X window is scale times that.
    Start({ "/usr/bin/weston", "--backend=x11-backend.so", "--use-pixman", "--no-config", "--socket=" + SocketName(),
        "--idle-time=0", "--width=" + std::to_string(device.width / scale),
        "--height=" + std::to_string(device.height / scale), "--scale=" + std::to_string(scale) });
}

} // namespace wayland_test
