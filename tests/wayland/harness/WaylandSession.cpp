#include "harness/WaylandSession.h"

#include "harness/ChildProcess.h"

#include <wayland-client.h>

#include <sstream>
#include <stdexcept>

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

void WaitForCompositorStart(window_test::ChildProcess& compositor, const std::string& name,
    const std::function<bool()>& up, const std::string& notUp, const std::function<std::string()>& log,
    window_test::milliseconds timeout)
{
    const bool came = window_test::WaitUntil([&] { return compositor.Poll() || up(); }, timeout);
    if (const auto ended = compositor.Poll()) {
        std::ostringstream text;
        text << name << " ended at start-up with " << *ended << "; its log: " << log();
        throw std::runtime_error(text.str());
    }
    if (!came)
        throw std::runtime_error(name + " did not " + notUp + "; its log: " + log());
}

} // namespace wayland_test
