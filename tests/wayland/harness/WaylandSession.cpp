#include "harness/WaylandSession.h"

#include "harness/ChildProcess.h"

#include <wayland-client.h>

namespace wayland_test {

bool WaylandSocketAnswers(const std::string& socketPath)
{
    wl_display* display = wl_display_connect(socketPath.c_str());
    if (!display)
        return false;
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    return answered;
}

std::vector<std::string> WaylandSessionEnvironment(const std::string& runtimeDir, const std::string& socketName)
{
    std::vector<std::string> environment = window_test::EnvironmentWithout(
        { "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "WAYLAND_DEBUG", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER" });
    environment.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    environment.push_back("WAYLAND_DISPLAY=" + socketName);
    return environment;
}

} // namespace wayland_test
