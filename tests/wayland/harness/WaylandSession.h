#pragma once
// What every private compositor of the tests has alike: its socket answering, and the
// environment a program started in its session has.

#include "harness/ChildProcess.h"
#include "harness/Deadline.h"

#include <functional>
#include <string>
#include <vector>

namespace wayland_test {

// Whether a Wayland compositor answers on the socket at path (a connection and a round trip).
[[nodiscard]] bool WaylandSocketAnswers(const std::string& socketPath);

// The test's own environment less every display and Wayland setting, with XDG_RUNTIME_DIR and
// WAYLAND_DISPLAY naming the compositor's socket.
[[nodiscard]] std::vector<std::string> WaylandSessionEnvironment(
    const std::string& runtimeDir, const std::string& socketName);

// Waits until `up` holds while the compositor runs. Throws std::runtime_error, with what log()
// gives, if the compositor ends first ("NAME ended at start-up with ...") or `up` does not hold
// within timeout ("NAME did not NOT_UP").
void WaitForCompositorStart(window_test::ChildProcess& compositor, const std::string& name,
    const std::function<bool()>& up, const std::string& notUp, const std::function<std::string()>& log,
    window_test::milliseconds timeout = window_test::patience);

} // namespace wayland_test
