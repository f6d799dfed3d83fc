#include "runtime/wayland/PresentedSurface.h"

#include "runtime/wayland/Globals.h"

#include "viewporter-client.h"

#include <wayland-client.h>

#include <climits>

namespace runtime::wayland {

PresentedSurface::PresentedSurface(const Globals& globals)
    : compositorVersion_(globals.compositorVersion)
    , surface_(wl_compositor_create_surface(globals.compositor))
{
    if (globals.viewporter)
        viewport_ = wp_viewporter_get_viewport(globals.viewporter, surface_);
}

PresentedSurface::~PresentedSurface()
{
    if (ownBuffer_)
        wl_buffer_destroy(ownBuffer_);
    if (viewport_)
        wp_viewport_destroy(viewport_);
    wl_surface_destroy(surface_);
}

void PresentedSurface::Show(
    wl_buffer* buffer, int bufferScale, int destinationWidth, int destinationHeight, bool madeForIt)
{
    if (bufferScale != scale_ && compositorVersion_ >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        wl_surface_set_buffer_scale(surface_, bufferScale);
        scale_ = bufferScale;
    }
    if (viewport_ && (destinationWidth != destinationWidth_ || destinationHeight != destinationHeight_)) {
        wp_viewport_set_destination(viewport_, destinationWidth, destinationHeight);
        destinationWidth_ = destinationWidth;
        destinationHeight_ = destinationHeight;
    }
    wl_surface_attach(surface_, buffer, 0, 0);
    if (compositorVersion_ >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
        wl_surface_damage_buffer(surface_, 0, 0, INT32_MAX, INT32_MAX);
    else
        wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(surface_);
    // Replaced, it is no longer shown anywhere: nothing of it is needed.
    if (ownBuffer_)
        wl_buffer_destroy(ownBuffer_);
    ownBuffer_ = madeForIt ? buffer : nullptr;
}

void PresentedSurface::Commit() { wl_surface_commit(surface_); }

}
