#include "runtime/wayland/CoverPopup.h"

#include "runtime/wayland/Globals.h"
#include "runtime/wayland/SurfaceLayout.h"

#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <utility>

namespace runtime::wayland {

// One xdg popup and its surface, and what the compositor said of where it put it.
class CoverPopup::Popup {
public:
    Popup(const Globals& globals, xdg_surface* parent, int width, int height, std::function<void()>& changed)
        : width_(width)
        , height_(height)
        , changed_(changed)
        , surface_(globals)
    {
        // Anchored on the parent's top left pixel and growing right and down, with no adjustment
        // allowed: it goes beyond the parent's geometry by design.
        xdg_positioner* positioner = xdg_wm_base_create_positioner(globals.wmBase);
        xdg_positioner_set_size(positioner, width, height);
        xdg_positioner_set_anchor_rect(positioner, 0, 0, 1, 1);
        xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
        xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
        xdg_positioner_set_constraint_adjustment(positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_NONE);
        xdgSurface_ = xdg_wm_base_get_xdg_surface(globals.wmBase, surface_.Surface());
        xdg_surface_add_listener(xdgSurface_, &surfaceListener, this);
        popup_ = xdg_surface_get_popup(xdgSurface_, parent, positioner);
        xdg_popup_add_listener(popup_, &popupListener, this);
        xdg_positioner_destroy(positioner);
        wl_surface_commit(surface_.Surface());
    }
    ~Popup()
    {
        xdg_popup_destroy(popup_);
        xdg_surface_destroy(xdgSurface_);
    }
    Popup(const Popup&) = delete;
    Popup& operator=(const Popup&) = delete;

    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }
    [[nodiscard]] bool Ready() const { return placed_ && !dismissed_; }
    [[nodiscard]] bool Dismissed() const { return dismissed_; }
    [[nodiscard]] PresentedSurface& Surface() { return surface_; }

private:
    static void OnConfigure(
        void* data, xdg_popup*, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    {
        auto& self = *static_cast<Popup*>(data);
        self.where_ = x == 0 && y == 0 && width == self.width_ && height == self.height_;
    }
    static void OnSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial)
    {
        auto& self = *static_cast<Popup*>(data);
        xdg_surface_ack_configure(surface, serial);
        if (self.dismissed_ || (self.placed_ && self.where_))
            return;
        // Placed elsewhere than over the window it is of no use.
        self.placed_ = self.where_;
        self.dismissed_ = !self.where_;
        self.changed_();
    }
    static void OnDone(void* data, xdg_popup*)
    {
        auto& self = *static_cast<Popup*>(data);
        if (!std::exchange(self.dismissed_, true))
            self.changed_();
    }
    static void OnRepositioned(void*, xdg_popup*, std::uint32_t) { }

    static const struct xdg_surface_listener surfaceListener;
    static const struct xdg_popup_listener popupListener;

    int width_;
    int height_;
    std::function<void()>& changed_;
    PresentedSurface surface_;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_popup* popup_ = nullptr;
    bool where_ = false; // the last popup configure put it over the window
    bool placed_ = false;
    bool dismissed_ = false;
};

const struct xdg_surface_listener CoverPopup::Popup::surfaceListener = {
    .configure = OnSurfaceConfigure,
};

const struct xdg_popup_listener CoverPopup::Popup::popupListener = {
    .configure = OnConfigure,
    .popup_done = OnDone,
    .repositioned = OnRepositioned,
};

CoverPopup::CoverPopup(const Globals& globals, xdg_surface* parent, std::function<void()> moved)
    : globals_(globals)
    , parent_(parent)
    , moved_(std::move(moved))
{
}

CoverPopup::~CoverPopup() = default;

void CoverPopup::Follow(const SurfaceLayout& layout)
{
    const int width = layout.Overhangs() ? layout.SurfaceWidth() : 0;
    const int height = layout.Overhangs() ? layout.SurfaceHeight() : 0;
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    refused_ = false;
    popup_.reset(); // the next frame goes on the toplevel, and a new popup follows if need be
}

void CoverPopup::ToplevelShown()
{
    if (width_ > 0 && !refused_ && !popup_)
        popup_ = std::make_unique<Popup>(globals_, parent_, width_, height_, moved_);
}

PresentedSurface* CoverPopup::Carrier()
{
    if (popup_ && popup_->Dismissed()) {
        popup_.reset();
        refused_ = true;
    }
    return popup_ && popup_->Ready() ? &popup_->Surface() : nullptr;
}

bool CoverPopup::IsSurface(const wl_surface* surface) const { return popup_ && surface == popup_->Surface().Surface(); }

}
