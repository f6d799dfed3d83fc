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

// More solid colours than the program shows; beyond them the oldest buffer goes.
constexpr std::size_t solidBufferLimit = 8;

std::uint32_t Channel32(std::uint32_t pixel, int shift) { return (pixel >> shift & 0xFF) * 0x01010101u; }

}

const struct wl_surface_listener Window::surfaceListener = {
    .enter = OnEnter,
    .leave = OnLeave,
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

const struct wl_callback_listener Window::syncListener = {
    .done = OnSynced,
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
    wl_surface_commit(surface);
}

Window::~Window()
{
    if (sync_)
        wl_callback_destroy(sync_);
    cover_.reset();
    xdg_toplevel_destroy(toplevel_);
    xdg_surface_destroy(xdgSurface_);
    if (fractionalScale_)
        wp_fractional_scale_v1_destroy(fractionalScale_);
    surface_.reset();
    for (auto it = solidBuffers_.rbegin(); it != solidBuffers_.rend(); ++it)
        wl_buffer_destroy(it->second);
    frames_.reset();
}

bool Window::IsSurface(const wl_surface* surface) const
{
    return surface == surface_->Surface() || (cover_ && surface == cover_->Surface().Surface());
}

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
    return { static_cast<float>(x * layout_.HorizontalScale()), static_cast<float>(y * layout_.VerticalScale()) };
}

float Window::TwipsPerPixel() const
{
    const Output* output = CurrentOutput();
    return output ? TwipsPerPixelOf(output->Facts().deviceWidth, output->Facts().physicalWidthMm)
                  : defaultTwipsPerPixel;
}

int Window::CursorScale() const { return std::max(1, static_cast<int>(std::ceil(layout_.HorizontalScale() - 1e-6))); }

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
    const SurfaceLayout layout = LayOutSurface(input);
    const SurfaceLayout& current = nextLayout_ ? *nextLayout_ : layout_;
    if (!frames_) {
        layout_ = layout;
        return;
    }
    if (layout == current) {
        // Nothing to draw anew; the compositor still hears that its configure was seen.
        if (unackedSerial_ && !nextLayout_) {
            xdg_surface_ack_configure(xdgSurface_, *std::exchange(unackedSerial_, std::nullopt));
            wl_surface_commit(surface_->Surface());
        }
        return;
    }
    const bool announced = nextLayout_.has_value();
    nextLayout_ = layout;
    if (!announced)
        deliver_(Event::Of(Event::Kind::Resized));
}

Canvas Window::CurrentCanvas()
{
    if (!configured_)
        return {};
    if (nextLayout_) {
        layout_ = *std::exchange(nextLayout_, std::nullopt);
        coverRefused_ = false;
        if (cover_
            && (!layout_.Overhangs() || cover_->Width() != layout_.SurfaceWidth()
                || cover_->Height() != layout_.SurfaceHeight()))
            cover_.reset(); // the next frame goes on the toplevel, and a new cover follows if need be
    }
    if (!frames_ || frames_->Width() != layout_.bufferWidth || frames_->Height() != layout_.bufferHeight) {
        frames_.reset();
        frames_ = std::make_unique<FrameBuffers>(display_, globals_.shm, layout_.bufferWidth, layout_.bufferHeight);
    }
    return { frames_->Canvas(), layout_.canvasWidth, layout_.canvasHeight, layout_.bufferWidth, {} };
}

void Window::Commit(wl_buffer* buffer, int bufferScale, int destinationWidth, int destinationHeight)
{
    const bool acked = unackedSerial_ && !nextLayout_;
    if (acked)
        xdg_surface_ack_configure(xdgSurface_, *std::exchange(unackedSerial_, std::nullopt));
    const bool geometryChanged
        = layout_.geometryWidth != committed_.geometryWidth || layout_.geometryHeight != committed_.geometryHeight;
    if (geometryChanged)
        xdg_surface_set_window_geometry(xdgSurface_, 0, 0, layout_.geometryWidth, layout_.geometryHeight);
    committed_ = layout_;
    if (cover_ && cover_->Ready()) {
        cover_->Surface().Show(buffer, bufferScale, destinationWidth, destinationHeight);
        (void)cover_->TakeBecameReady();
        // Beneath the cover the toplevel needs no frame of its own, only its configure seen.
        if (globals_.singlePixel && surface_->HasViewport() && (toplevelHoldsFrame_ || acked || geometryChanged)) {
            surface_->Show(SolidBuffer(0), 1, layout_.geometryWidth, layout_.geometryHeight);
            toplevelHoldsFrame_ = false;
        } else if (acked || geometryChanged) {
            wl_surface_commit(surface_->Surface());
        }
    } else {
        surface_->Show(buffer, bufferScale, destinationWidth, destinationHeight);
        toplevelHoldsFrame_ = true;
        if (!cover_ && !coverRefused_ && layout_.Overhangs())
            cover_
                = std::make_unique<CoverPopup>(globals_, xdgSurface_, layout_.SurfaceWidth(), layout_.SurfaceHeight());
    }
    presented_ = true;
    // Whether the compositor gave the frame back on taking it is known once it answers this.
    if (sync_)
        wl_callback_destroy(sync_);
    sync_ = wl_display_sync(display_);
    wl_callback_add_listener(sync_, &syncListener, this);
    wl_display_flush(display_); // the rest, if the socket is full, goes with the event loop's flush
}

void Window::Represent()
{
    if (lastSolid_)
        PresentSolid(*lastSolid_);
    else
        Present();
}

void Window::TendCover()
{
    if (!cover_ || !presented_)
        return;
    if (cover_->Refused()) {
        cover_.reset();
        coverRefused_ = true;
        Represent();
    } else if (cover_->TakeBecameReady()) {
        Represent();
    }
}

void Window::Present()
{
    if (!frames_)
        return;
    const int destinationWidth = layout_.viewportWidth > 0 ? layout_.viewportWidth : -1;
    const int destinationHeight = layout_.viewportHeight > 0 ? layout_.viewportHeight : -1;
    lastSolid_.reset();
    RepeatCanvasEdges(frames_->Canvas(), frames_->Width(), layout_.canvasWidth, layout_.canvasHeight, frames_->Width(),
        frames_->Height());
    Commit(frames_->SubmitCanvas(), layout_.bufferScale, destinationWidth, destinationHeight);
}

wl_buffer* Window::SolidBuffer(std::uint32_t pixel)
{
    const auto found = std::find_if(
        solidBuffers_.begin(), solidBuffers_.end(), [pixel](const auto& entry) { return entry.first == pixel; });
    if (found != solidBuffers_.end())
        return found->second;
    if (solidBuffers_.size() == solidBufferLimit) {
        wl_buffer_destroy(solidBuffers_.front().second); // its contents stay valid where shown
        solidBuffers_.erase(solidBuffers_.begin());
    }
    const PixelFormat format;
    wl_buffer* buffer = wp_single_pixel_buffer_manager_v1_create_u32_rgba_buffer(globals_.singlePixel,
        Channel32(pixel, format.redShift), Channel32(pixel, format.greenShift), Channel32(pixel, format.blueShift),
        0xFFFFFFFF);
    solidBuffers_.emplace_back(pixel, buffer);
    return buffer;
}

void Window::PresentSolid(std::uint32_t pixel)
{
    if (!frames_)
        return;
    lastSolid_ = pixel;
    if (globals_.singlePixel && surface_->HasViewport()) {
        // One pixel stretched by the compositor over the surface: nothing to write, exact anyway.
        Commit(SolidBuffer(pixel), 1, layout_.SurfaceWidth(), layout_.SurfaceHeight());
        return;
    }
    const int destinationWidth = layout_.viewportWidth > 0 ? layout_.viewportWidth : -1;
    const int destinationHeight = layout_.viewportHeight > 0 ? layout_.viewportHeight : -1;
    Commit(frames_->SubmitFilled(pixel), layout_.bufferScale, destinationWidth, destinationHeight);
}

void Window::PrepareForEvent()
{
    if (frames_)
        frames_->MakeCanvasWritable();
}

void Window::PrepareForIdle()
{
    TendCover();
    if (frames_ && !sync_)
        frames_->MakeCanvasWritable();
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
    self.unackedSerial_ = serial;
    self.configured_ = true;
    self.LayOut();
}

void Window::OnClose(void* data, xdg_toplevel*)
{
    static_cast<Window*>(data)->deliver_(Event::Of(Event::Kind::CloseRequested));
}

void Window::OnSynced(void* data, wl_callback* callback, std::uint32_t)
{
    auto& self = *static_cast<Window*>(data);
    wl_callback_destroy(callback);
    self.sync_ = nullptr;
}

}
