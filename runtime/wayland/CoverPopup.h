#pragma once

#include "runtime/wayland/PresentedSurface.h"

#include <cstdint>
#include <functional>
#include <memory>

struct wl_surface;
struct xdg_popup;
struct xdg_popup_listener;
struct xdg_surface;
struct xdg_surface_listener;

namespace runtime::wayland {

class Globals;
struct SurfaceLayout;

// A popup laid exactly over the window, for compositors that clip a full-screen toplevel to the
// output's logical size rounded down: at a scale that does not divide the output's mode, the
// toplevel cannot reach its last device row or column, and a popup, which no compositor clips to
// its parent, can. It is asked for when a layout overhangs the window geometry, once the toplevel
// shows a frame, and carries the frames from when the compositor has placed it over the window.
// Where the compositor dismisses it or places it elsewhere, the frames stay on the toplevel for
// that layout.
class CoverPopup {
public:
    // `moved` runs when the frames are to go onto another surface than the last one: the popup is
    // ready, or it is refused. It runs from the compositor's events, so it only passes that on.
    CoverPopup(const Globals& globals, xdg_surface* parent, std::function<void()> moved);
    ~CoverPopup();
    CoverPopup(const CoverPopup&) = delete;
    CoverPopup& operator=(const CoverPopup&) = delete;

    // The layout the next frames are for: a popup of another size, or for a layout that needs
    // none, goes, and the toplevel carries the frames again.
    void Follow(const SurfaceLayout& layout);
    // A frame went onto the toplevel, which is therefore shown: a popup can be asked for over it.
    void ToplevelShown();
    // The popup's surface when it carries the frames; none when the toplevel does.
    [[nodiscard]] PresentedSurface* Carrier();
    [[nodiscard]] bool IsSurface(const wl_surface* surface) const;

private:
    class Popup;

    const Globals& globals_;
    xdg_surface* parent_;
    std::function<void()> moved_;
    int width_ = 0; // the surface units it covers; 0 while the layout needs no popup
    int height_ = 0;
    bool refused_ = false; // for this layout
    std::unique_ptr<Popup> popup_;
};

}
