#pragma once

#include <chrono>
#include <string>

struct wl_display;

namespace runtime::wayland {

// The outcome of connecting to the compositor the environment names.
struct CompositorConnect {
    wl_display* display = nullptr; // set once the compositor has answered
    std::string error;             // why there is none, naming what the user set
};

// Connects as libwayland would (WAYLAND_SOCKET, else WAYLAND_DISPLAY, else wayland-0, a name
// relative to XDG_RUNTIME_DIR), but waits for the connection and the compositor's first answer
// (a round trip) no longer than `bound`: a frozen compositor is a failure, not a hang.
[[nodiscard]] CompositorConnect ConnectToCompositor(std::chrono::milliseconds bound);

}
