#pragma once
// What every private compositor of the tests has alike: its socket answering, and the
// environment a program started in its session has.

#include <string>
#include <vector>

namespace wayland_test {

// Whether a Wayland compositor answers on the socket at path (a connection and a round trip).
[[nodiscard]] bool WaylandSocketAnswers(const std::string& socketPath);

// The test's own environment less every display and Wayland setting, with XDG_RUNTIME_DIR and
// WAYLAND_DISPLAY naming the compositor's socket.
[[nodiscard]] std::vector<std::string> WaylandSessionEnvironment(
    const std::string& runtimeDir, const std::string& socketName);

} // namespace wayland_test
