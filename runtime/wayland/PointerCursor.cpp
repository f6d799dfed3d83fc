#include "runtime/wayland/PointerCursor.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstdlib>

namespace runtime::wayland {

namespace {

int ThemeSize()
{
    const char* size = std::getenv("XCURSOR_SIZE");
    const int parsed = size ? std::atoi(size) : 0;
    return parsed > 0 && parsed <= 256 ? parsed : 24;
}

}

PointerCursor::~PointerCursor()
{
    if (surface_)
        wl_surface_destroy(surface_);
    if (theme_)
        wl_cursor_theme_destroy(theme_);
}

bool PointerCursor::LoadArrow()
{
    if (!compositor_ || !shm_)
        return false;
    if (theme_ && themeScale_ == wantedScale_)
        return surface_ != nullptr;
    if (theme_)
        wl_cursor_theme_destroy(theme_);
    themeScale_ = wantedScale_;
    // Without a theme of the user's, libwayland-cursor falls back to its own arrow.
    theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), ThemeSize() * themeScale_, shm_);
    if (!theme_)
        return false;
    wl_cursor* arrow = wl_cursor_theme_get_cursor(theme_, "default");
    if (!arrow)
        arrow = wl_cursor_theme_get_cursor(theme_, "left_ptr");
    if (!arrow || arrow->image_count == 0)
        return false;
    wl_cursor_image* image = arrow->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return false;
    // A buffer scale must divide the picture's size; a theme without the size asked for keeps 1.
    const int scale = image->width % themeScale_ == 0 && image->height % themeScale_ == 0 ? themeScale_ : 1;
    if (!surface_)
        surface_ = wl_compositor_create_surface(compositor_);
    wl_surface_set_buffer_scale(surface_, scale);
    wl_surface_attach(surface_, buffer, 0, 0);
    wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(surface_);
    hotspotX_ = static_cast<int>(image->hotspot_x) / scale;
    hotspotY_ = static_cast<int>(image->hotspot_y) / scale;
    return true;
}

void PointerCursor::Apply(wl_pointer* pointer, std::uint32_t serial)
{
    if (!visible_) {
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
        return;
    }
    // Without an arrow to show the compositor's own stays; it is back anyway once the window goes.
    if (LoadArrow())
        wl_pointer_set_cursor(pointer, serial, surface_, hotspotX_, hotspotY_);
}

}
