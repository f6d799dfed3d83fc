#pragma once

#include <cstdint>

struct wl_compositor;
struct wl_cursor_theme;
struct wl_pointer;
struct wl_shm;
struct wl_surface;

namespace runtime::wayland {

// The pointer's look over the window: none while it is hidden, the desktop's default arrow
// otherwise. The arrow's theme is loaded the first time it is needed.
class PointerCursor {
public:
    PointerCursor() = default;
    ~PointerCursor();
    PointerCursor(const PointerCursor&) = delete;
    PointerCursor& operator=(const PointerCursor&) = delete;

    // What the arrow is made with, once the compositor has said.
    void Use(wl_compositor* compositor, wl_shm* shm)
    {
        compositor_ = compositor;
        shm_ = shm;
    }
    void SetVisible(bool visible) { visible_ = visible; }
    // The arrow is drawn for this many device pixels per surface unit.
    void SetScale(int scale) { wantedScale_ = scale < 1 ? 1 : scale; }
    // Puts the current look on a pointer that entered the window with `serial`.
    void Apply(wl_pointer* pointer, std::uint32_t serial);

private:
    bool LoadArrow();

    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_cursor_theme* theme_ = nullptr;
    wl_surface* surface_ = nullptr;
    int themeScale_ = 0;
    int wantedScale_ = 1;
    int hotspotX_ = 0;
    int hotspotY_ = 0;
    bool visible_ = true;
};

}
