#include "harness/KwinX11Compositor.h"

#include "harness/TestUser.h"

namespace wayland_test {

KwinX11Compositor::KwinX11Compositor(
    window_test::ScreenSize logicalSize, const std::string& scale, window_test::ScreenSize device)
    : CompositorOnXvfb(device, "kwin-x11", "KWin")
    , bus_(RuntimeDir() + "/bus", { "HOME=" + RuntimeDir(), "PATH=/usr/bin:/bin" }, AsTestUser({}))
{
    // Without the file capability kwin_wayland carries (see KwinCompositor).
    Start({ CopyForTestUser("/usr/bin/kwin_wayland", RuntimeDir()), "--x11-display", XDisplayName(), "--no-lockscreen",
              "--no-global-shortcuts", "--socket", SocketName(), "--width", std::to_string(logicalSize.width),
              "--height", std::to_string(logicalSize.height), "--scale", scale },
        { "DBUS_SESSION_BUS_ADDRESS=" + bus_.Address() });
}

KwinX11Compositor::~KwinX11Compositor() { Stop(); }

} // namespace wayland_test
