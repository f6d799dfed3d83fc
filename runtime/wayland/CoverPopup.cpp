#include "runtime/wayland/CoverPopup.h"

#include "runtime/wayland/Globals.h"

#include "xdg-shell-client.h"

#include <wayland-client.h>

namespace runtime::wayland {

const struct xdg_surface_listener CoverPopup::surfaceListener = {
    .configure = OnSurfaceConfigure,
};

const struct xdg_popup_listener CoverPopup::popupListener = {
    .configure = OnConfigure,
    .popup_done = OnDone,
    .repositioned = OnRepositioned,
};

CoverPopup::CoverPopup(const Globals& globals, xdg_surface* parent, int width, int height)
    : width_(width)
    , height_(height)
    , surface_(std::make_unique<PresentedSurface>(globals))
{
    // Anchored on the parent's top left pixel and growing right and down, with no adjustment
    // allowed: it goes beyond the parent's geometry by design.
    xdg_positioner* positioner = xdg_wm_base_create_positioner(globals.wmBase);
    xdg_positioner_set_size(positioner, width, height);
    xdg_positioner_set_anchor_rect(positioner, 0, 0, 1, 1);
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_constraint_adjustment(positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_NONE);
    xdgSurface_ = xdg_wm_base_get_xdg_surface(globals.wmBase, surface_->Surface());
    xdg_surface_add_listener(xdgSurface_, &surfaceListener, this);
    popup_ = xdg_surface_get_popup(xdgSurface_, parent, positioner);
    xdg_popup_add_listener(popup_, &popupListener, this);
    xdg_positioner_destroy(positioner);
    wl_surface_commit(surface_->Surface());
}

CoverPopup::~CoverPopup()
{
    xdg_popup_destroy(popup_);
    xdg_surface_destroy(xdgSurface_);
    surface_.reset();
}

void CoverPopup::OnConfigure(
    void* data, xdg_popup*, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    auto& self = *static_cast<CoverPopup*>(data);
    self.where_ = x == 0 && y == 0 && width == self.width_ && height == self.height_;
}

void CoverPopup::OnSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial)
{
    auto& self = *static_cast<CoverPopup*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (!self.where_) {
        self.dismissed_ = true;
        return;
    }
    if (!self.placed_)
        self.becameReady_ = true;
    self.placed_ = true;
}

void CoverPopup::OnDone(void* data, xdg_popup*) { static_cast<CoverPopup*>(data)->dismissed_ = true; }

}
