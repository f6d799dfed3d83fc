#include "runtime/wayland/Window.h"

#include "runtime/RuntimeError.h"
#include "runtime/Twips.h"
#include "runtime/wayland/BufferEdges.h"
#include "runtime/wayland/Buffers.h"
#include "runtime/wayland/CoverPopup.h"
#include "runtime/wayland/Globals.h"
#include "runtime/wayland/Output.h"
#include "runtime/wayland/PresentedSurface.h"

#include "fractional-scale-v1-client.h"
#include "single-pixel-buffer-v1-client.h"
#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace runtime::wayland {

namespace {

std::uint32_t Channel32(std::uint32_t pixel, int shift) { return (pixel >> shift & 0xFF) * 0x01010101u; }

// The side of a buffer of one colour that the compositor stretches over `devicePixels` with a
// viewport, where it offers no single-pixel buffers: a solid screen then costs a few kilobytes
// written instead of a frame. A compositor that scales with a 16.16 fixed-point factor and
// samples nothing beyond the buffer's edge (pixman's) lands the last device pixel's sample up to
// size/131072 buffer pixels past its exact place, which is half a device pixel, n/(2 size) buffer
// pixels, inside the edge of a buffer n pixels long: n must exceed size²/65536, or the last row or
// column is lost (it is with one pixel at 1280x800). This gives four times that.
int SolidSide(int devicePixels)
{
    const long long size = std::max(1, devicePixels);
    return static_cast<int>(std::min(size, size * size / 16384 + 1));
}

}

const struct wl_surface_listener Window::surfaceListener = {
    .enter = OnEnter,
    .leave = OnLeave,
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
    // Events of wl_compositor 6, above the version bound: never sent, named for newer headers.
    .preferred_buffer_scale = [](void*, wl_surface*, std::int32_t) {},
    .preferred_buffer_transform = [](void*, wl_surface*, std::uint32_t) {},
#endif
};

const struct wp_fractional_scale_v1_listener Window::fractionalListener = {
    .preferred_scale = OnPreferredScale,
};

const struct xdg_surface_listener Window::xdgSurfaceListener = {
    .configure = OnSurfaceConfigure,
};

const struct xdg_toplevel_listener Window::toplevelListener = {
    .configure = OnToplevelConfigure,
    .close = OnClose,
    .configure_bounds = OnConfigureBounds,
    .wm_capabilities = OnWmCapabilities,
};

const struct wl_callback_listener Window::shownListener = {
    .done = OnShown,
};

Window::Window(wl_display* display, Globals& globals, const DesignedProperties& properties, const std::string& appId,
    std::function<void(const Event&)> deliver)
    : display_(display)
    , globals_(globals)
    , deliver_(std::move(deliver))
    , designedWidth_(std::max(1, static_cast<int>(properties.width / defaultTwipsPerPixel)))
    , designedHeight_(std::max(1, static_cast<int>(properties.height / defaultTwipsPerPixel)))
    , fillsOutput_(properties.windowState == 2)
{
    surface_ = std::make_unique<PresentedSurface>(globals_);
    wl_surface* surface = surface_->Surface();
    wl_surface_add_listener(surface, &surfaceListener, this);
    if (globals_.fractionalScale) {
        fractionalScale_ = wp_fractional_scale_manager_v1_get_fractional_scale(globals_.fractionalScale, surface);
        wp_fractional_scale_v1_add_listener(fractionalScale_, &fractionalListener, this);
    }
    xdgSurface_ = xdg_wm_base_get_xdg_surface(globals_.wmBase, surface);
    xdg_surface_add_listener(xdgSurface_, &xdgSurfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
    xdg_toplevel_set_title(toplevel_, properties.caption.c_str());
    xdg_toplevel_set_app_id(toplevel_, appId.c_str());
    if (fillsOutput_ && properties.borderStyle == 0)
        xdg_toplevel_set_fullscreen(toplevel_, nullptr); // on the output the compositor finds the user on
    else if (fillsOutput_)
        xdg_toplevel_set_maximized(toplevel_);
    cover_ = std::make_unique<CoverPopup>(globals_, xdgSurface_, [this] { AskForNewestFrame(); });
    wl_surface_commit(surface);
}

Window::~Window()
{
    if (shown_)
        wl_callback_destroy(shown_);
    cover_.reset();
    xdg_toplevel_destroy(toplevel_);
    xdg_surface_destroy(xdgSurface_);
    if (fractionalScale_)
        wp_fractional_scale_v1_destroy(fractionalScale_);
    surface_.reset();
    frames_.reset();
    solids_.reset();
}

bool Window::IsSurface(const wl_surface* surface) const
{
    return surface == surface_->Surface() || cover_->IsSurface(surface);
}

wl_surface* Window::ToplevelSurface() const { return surface_->Surface(); }

const Output* Window::CurrentOutput() const
{
    const auto covers = [this](const Output& output) {
        return output.Described() && CoversOutput(configuredWidth_, configuredHeight_, output.Facts());
    };
    // The output the surface is on, of those it touches the one it fills; before it is shown,
    // the output it was made to fill.
    const Output* touched = nullptr;
    for (const wl_output* handle : entered_) {
        const Output* output = globals_.FindOutput(handle);
        if (!output || !output->Described())
            continue;
        if (covers(*output))
            return output;
        if (!touched)
            touched = output;
    }
    if (touched)
        return touched;
    const Output* described = nullptr;
    for (const auto& output : globals_.Outputs()) {
        if (covers(*output))
            return output.get();
        if (!described && output->Described())
            described = output.get();
    }
    return described;
}

PointF Window::DevicePosition(double x, double y) const
{
    const SurfaceLayout& layout = layouts_.Current();
    return { static_cast<float>(x * layout.HorizontalScale()), static_cast<float>(y * layout.VerticalScale()) };
}

float Window::TwipsPerPixel() const
{
    const Output* output = CurrentOutput();
    return output ? TwipsPerPixelOf(output->Facts().deviceWidth, output->Facts().physicalWidthMm)
                  : defaultTwipsPerPixel;
}

int Window::CursorScale() const
{
    return std::max(1, static_cast<int>(std::ceil(layouts_.Current().HorizontalScale() - 1e-6)));
}

void Window::LayOut()
{
    if (!configured_)
        return;
    // A size of 0 leaves it to the window: the output's for a full-screen or maximised one.
    const bool sizedByOutput = configuredWidth_ > 0 || fillsOutput_;
    LayoutInput input {
        .configuredWidth = sizedByOutput ? configuredWidth_ : designedWidth_,
        .configuredHeight = sizedByOutput ? configuredHeight_ : designedHeight_,
        .preferredScale120 = preferredScale120_,
        .output = std::nullopt,
        .viewporter = surface_->HasViewport(),
    };
    if (const Output* output = CurrentOutput())
        input.output = output->Facts();
    const LayoutChanges::Step step = layouts_.Offer(LayOutSurface(input));
    if (step.applyNow)
        ApplyLayout(false);
    if (step.announce)
        deliver_(Event::Of(Event::Kind::Resized));
}

void Window::ApplyLayout(bool frameFollows)
{
    const std::optional<std::uint32_t> serial = layouts_.Apply();
    const SurfaceLayout& layout = layouts_.Current();
    if (serial)
        xdg_surface_ack_configure(xdgSurface_, *serial);
    if (layout.geometryWidth != geometryWidth_ || layout.geometryHeight != geometryHeight_) {
        xdg_surface_set_window_geometry(xdgSurface_, 0, 0, layout.geometryWidth, layout.geometryHeight);
        geometryWidth_ = layout.geometryWidth;
        geometryHeight_ = layout.geometryHeight;
    }
    cover_->Follow(layout);
    // Without a frame of its own to come, the toplevel's new state goes to the compositor alone.
    if (!frameFollows || cover_->Carrier())
        surface_->Commit();
}

Canvas Window::CurrentCanvas()
{
    if (!configured_)
        return {};
    if (layouts_.Waiting())
        ApplyLayout(true);
    const SurfaceLayout& layout = layouts_.Current();
    const auto buffersBack = [this] {
        if (!shown_)
            deliver_(Event::Of(Event::Kind::FrameReady));
    };
    // The frames' memory is only taken once a frame is drawn: a solid screen does without.
    if (!frames_ || frames_->Width() != layout.bufferWidth || frames_->Height() != layout.bufferHeight) {
        frames_.reset();
        frames_ = std::make_unique<FrameBuffers>(globals_.shm, layout.bufferWidth, layout.bufferHeight);
        frames_->OnReleased(buffersBack);
    }
    const int solidWidth = SolidSide(layout.bufferWidth);
    const int solidHeight = SolidSide(layout.bufferHeight);
    if (!SinglePixelBuffers() && surface_->HasViewport()
        && (!solids_ || solids_->Width() != solidWidth || solids_->Height() != solidHeight)) {
        solids_.reset();
        solids_ = std::make_unique<FrameBuffers>(globals_.shm, solidWidth, solidHeight);
        solids_->OnReleased(buffersBack);
    }
    return { frames_->Canvas(), layout.canvasWidth, layout.canvasHeight, layout.bufferWidth, {} };
}

bool Window::SinglePixelBuffers() const { return globals_.singlePixel && surface_->HasViewport(); }

bool Window::FrameCanGo(bool solid) const
{
    if (!frames_ || shown_)
        return false;
    if (!solid)
        return frames_->CanSubmit();
    if (SinglePixelBuffers())
        return true;
    return surface_->HasViewport() ? solids_->CanSubmit() : frames_->CanSubmit();
}

void Window::Commit(wl_buffer* buffer, bool madeForIt, int bufferScale, int destinationWidth, int destinationHeight)
{
    PresentedSurface* cover = cover_->Carrier();
    PresentedSurface& carrier = cover ? *cover : *surface_;
    // The next frame goes once the compositor has shown this one: it could show no more anyway,
    // and input that comes meanwhile is read rather than drawn for each event.
    if (shown_)
        wl_callback_destroy(shown_);
    shown_ = wl_surface_frame(carrier.Surface());
    wl_callback_add_listener(shown_, &shownListener, this);
    carrier.Show(buffer, bufferScale, destinationWidth, destinationHeight, madeForIt);
    if (cover) {
        EmptyToplevelBeneathCover();
    } else {
        toplevelHoldsFrame_ = !madeForIt;
        cover_->ToplevelShown();
    }
    wl_display_flush(display_); // the rest, if the socket is full, goes with the event loop's flush
}

void Window::EmptyToplevelBeneathCover()
{
    if (!toplevelHoldsFrame_ || !SinglePixelBuffers())
        return;
    surface_->Show(MakeSolidBuffer(0), 1, geometryWidth_, geometryHeight_, true);
    toplevelHoldsFrame_ = false;
}

void Window::AskForNewestFrame() { deliver_(Event::Of(Event::Kind::Exposed)); }

void Window::Present()
{
    if (!FrameCanGo(false))
        return;
    const SurfaceLayout& layout = layouts_.Current();
    const int destinationWidth = layout.viewportWidth > 0 ? layout.viewportWidth : -1;
    const int destinationHeight = layout.viewportHeight > 0 ? layout.viewportHeight : -1;
    RepeatCanvasEdges(frames_->Canvas(), frames_->Width(), layout.canvasWidth, layout.canvasHeight, frames_->Width(),
        frames_->Height());
    Commit(frames_->SubmitCanvas(), false, layout.bufferScale, destinationWidth, destinationHeight);
}

wl_buffer* Window::MakeSolidBuffer(std::uint32_t pixel) const
{
    // A new buffer for each frame: a compositor may not show again a single-pixel buffer that
    // it showed before a frame in shared memory (mutter 43 does not).
    const PixelFormat format;
    return wp_single_pixel_buffer_manager_v1_create_u32_rgba_buffer(globals_.singlePixel,
        Channel32(pixel, format.redShift), Channel32(pixel, format.greenShift), Channel32(pixel, format.blueShift),
        0xFFFFFFFF);
}

void Window::PresentSolid(std::uint32_t pixel)
{
    if (!FrameCanGo(true))
        return;
    const SurfaceLayout& layout = layouts_.Current();
    if (SinglePixelBuffers()) {
        // One pixel stretched by the compositor over the surface: nothing to write, exact anyway.
        Commit(MakeSolidBuffer(pixel), true, 1, layout.SurfaceWidth(), layout.SurfaceHeight());
        return;
    }
    if (surface_->HasViewport()) {
        Commit(solids_->SubmitFilled(pixel), false, 1, layout.SurfaceWidth(), layout.SurfaceHeight());
        return;
    }
    const int destinationWidth = layout.viewportWidth > 0 ? layout.viewportWidth : -1;
    const int destinationHeight = layout.viewportHeight > 0 ? layout.viewportHeight : -1;
    Commit(frames_->SubmitFilled(pixel), false, layout.bufferScale, destinationWidth, destinationHeight);
}

void Window::OutputsChanged() { LayOut(); }

void Window::OutputRemoving(const Output& output)
{
    std::erase(entered_, output.Handle());
    LayOut();
}

void Window::OnEnter(void* data, wl_surface*, wl_output* output)
{
    auto& self = *static_cast<Window*>(data);
    if (std::find(self.entered_.begin(), self.entered_.end(), output) == self.entered_.end())
        self.entered_.push_back(output);
    self.LayOut();
}

void Window::OnLeave(void* data, wl_surface*, wl_output* output)
{
    auto& self = *static_cast<Window*>(data);
    std::erase(self.entered_, output);
    self.LayOut();
}

void Window::OnPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale)
{
    auto& self = *static_cast<Window*>(data);
    self.preferredScale120_ = static_cast<int>(std::min<std::uint32_t>(scale, 120 * 64));
    self.LayOut();
}

void Window::OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*)
{
    auto& self = *static_cast<Window*>(data);
    self.configuredWidth_ = width;
    self.configuredHeight_ = height;
}

void Window::OnSurfaceConfigure(void* data, xdg_surface*, std::uint32_t serial)
{
    auto& self = *static_cast<Window*>(data);
    self.layouts_.Configured(serial);
    self.configured_ = true;
    self.LayOut();
}

void Window::OnClose(void* data, xdg_toplevel*)
{
    static_cast<Window*>(data)->deliver_(Event::Of(Event::Kind::CloseRequested));
}

void Window::OnShown(void* data, wl_callback* callback, std::uint32_t)
{
    auto& self = *static_cast<Window*>(data);
    wl_callback_destroy(callback);
    self.shown_ = nullptr;
    self.deliver_(Event::Of(Event::Kind::FrameReady));
}

}
