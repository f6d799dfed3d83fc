#pragma once

#include "runtime/wayland/PresentedSurface.h"

#include <cstdint>
#include <memory>
#include <utility>

struct xdg_popup;
struct xdg_popup_listener;
struct xdg_surface;
struct xdg_surface_listener;

namespace runtime::wayland {

class Globals;

// A popup laid exactly over the window, for compositors that clip a full-screen toplevel to the
// output's logical size rounded down: at a scale that does not divide the output's mode, the
// toplevel cannot reach its last device row or column, and a popup, which no compositor clips to
// its parent, can. It carries the window's frames while it is up.
class CoverPopup {
public:
    // `width` by `height` surface units from the parent's top left corner.
    CoverPopup(const Globals& globals, xdg_surface* parent, int width, int height);
    ~CoverPopup();
    CoverPopup(const CoverPopup&) = delete;
    CoverPopup& operator=(const CoverPopup&) = delete;

    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }
    // Placed where it was asked to be, and ready for frames.
    [[nodiscard]] bool Ready() const { return placed_ && !dismissed_; }
    // Dismissed by the compositor, or placed elsewhere than over the window: of no use.
    [[nodiscard]] bool Refused() const { return dismissed_; }
    // True once, on the first configure that made it ready.
    [[nodiscard]] bool TakeBecameReady() { return std::exchange(becameReady_, false); }

    [[nodiscard]] PresentedSurface& Surface() { return *surface_; }

private:
    static void OnSurfaceConfigure(void* data, xdg_surface*, std::uint32_t serial);
    static void OnConfigure(
        void* data, xdg_popup*, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    static void OnDone(void* data, xdg_popup*);
    static void OnRepositioned(void*, xdg_popup*, std::uint32_t) { }

    static const struct xdg_surface_listener surfaceListener;
    static const struct xdg_popup_listener popupListener;

    int width_;
    int height_;
    std::unique_ptr<PresentedSurface> surface_;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_popup* popup_ = nullptr;
    bool where_ = false; // the last popup configure put it over the window
    bool placed_ = false;
    bool dismissed_ = false;
    bool becameReady_ = false;
};

}
