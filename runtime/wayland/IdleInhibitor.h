#pragma once

struct wl_surface;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;

namespace runtime::wayland {

// Keeps the desktop from going idle (no screen saver, blanking, power-off or lock on idle) while
// the surface is shown, where the compositor offers idle inhibition. It is a handle the
// compositor drops by itself when the client goes, however it ends: nothing is set to undo.
class IdleInhibitor {
public:
    // Does nothing when `manager` is null (the compositor has no idle inhibition).
    IdleInhibitor(zwp_idle_inhibit_manager_v1* manager, wl_surface* surface);
    // Lets the desktop go idle again; to be done before the surface is destroyed.
    ~IdleInhibitor();
    IdleInhibitor(const IdleInhibitor&) = delete;
    IdleInhibitor& operator=(const IdleInhibitor&) = delete;

private:
    zwp_idle_inhibitor_v1* inhibitor_ = nullptr;
};

}
