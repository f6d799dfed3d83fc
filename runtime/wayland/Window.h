#pragma once

#include "runtime/Canvas.h"
#include "runtime/DesignedProperties.h"
#include "runtime/Event.h"
#include "runtime/Geometry.h"
#include "runtime/wayland/SurfaceLayout.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct wl_array;
struct wl_buffer;
struct wl_callback;
struct wl_callback_listener;
struct wl_display;
struct wl_output;
struct wl_surface;
struct wl_surface_listener;
struct wp_fractional_scale_v1;
struct wp_fractional_scale_v1_listener;
struct xdg_surface;
struct xdg_surface_listener;
struct xdg_toplevel;
struct xdg_toplevel_listener;

namespace runtime::wayland {

class CoverPopup;
class FrameBuffers;
class Globals;
class Output;
class PresentedSurface;

// The one window: an xdg toplevel whose buffers are laid out in the device pixels of the output
// it is on. It follows the compositor's configures, the output's scale and size and the scale the
// compositor prefers, and says when the canvas has to be taken anew.
class Window {
public:
    // `deliver` receives Resized when the canvas changes and CloseRequested when the compositor
    // asks the window to close.
    Window(wl_display* display, Globals& globals, const DesignedProperties& properties, const std::string& appId,
        std::function<void(const Event&)> deliver);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    [[nodiscard]] bool Configured() const { return configured_; }
    [[nodiscard]] bool IsSurface(const wl_surface* surface) const;
    [[nodiscard]] PointF DevicePosition(double x, double y) const;
    [[nodiscard]] float TwipsPerPixel() const;
    // Whole device pixels per surface unit, rounded up: the scale for the pointer's arrow.
    [[nodiscard]] int CursorScale() const;

    [[nodiscard]] Canvas CurrentCanvas();
    void Present();
    void PresentSolid(std::uint32_t pixel);

    // Before an event reaches the program: the canvas may be written again.
    void PrepareForEvent();
    // Before the loop sleeps: the frame goes onto a cover popup that has become ready, or back onto
    // the toplevel from one that was dismissed; and the canvas is moved off a frame the compositor
    // still holds once it has had its chance to give it back, so the next event does not wait for
    // the copy.
    void PrepareForIdle();

    void OutputsChanged();
    void OutputRemoving(const Output& output);

private:
    static void OnEnter(void* data, wl_surface*, wl_output* output);
    static void OnLeave(void* data, wl_surface*, wl_output* output);
    static void OnPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale);
    static void OnSurfaceConfigure(void* data, xdg_surface*, std::uint32_t serial);
    static void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*);
    static void OnClose(void* data, xdg_toplevel*);
    static void OnConfigureBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) { }
    static void OnWmCapabilities(void*, xdg_toplevel*, wl_array*) { }
    static void OnSynced(void* data, wl_callback* callback, std::uint32_t);

    static const struct wl_surface_listener surfaceListener;
    static const struct wp_fractional_scale_v1_listener fractionalListener;
    static const struct xdg_surface_listener xdgSurfaceListener;
    static const struct xdg_toplevel_listener toplevelListener;
    static const struct wl_callback_listener syncListener;

    [[nodiscard]] const Output* CurrentOutput() const;
    void LayOut();
    void Commit(wl_buffer* buffer, int bufferScale, int destinationWidth, int destinationHeight);
    // Shows the last frame again, on whichever surface carries frames now.
    void Represent();
    void TendCover();
    [[nodiscard]] wl_buffer* SolidBuffer(std::uint32_t pixel);

    wl_display* display_;
    Globals& globals_;
    std::function<void(const Event&)> deliver_;
    int designedWidth_;
    int designedHeight_;
    bool fillsOutput_; // full screen or maximised

    std::unique_ptr<PresentedSurface> surface_;
    wp_fractional_scale_v1* fractionalScale_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    wl_callback* sync_ = nullptr;

    std::vector<wl_output*> entered_;
    int configuredWidth_ = 0;
    int configuredHeight_ = 0;
    int preferredScale120_ = 0;
    std::optional<std::uint32_t> unackedSerial_;
    bool configured_ = false;

    SurfaceLayout layout_;                    // what the canvas and the buffers are made for
    std::optional<SurfaceLayout> nextLayout_; // taken with the next CurrentCanvas
    std::unique_ptr<FrameBuffers> frames_;
    std::vector<std::pair<std::uint32_t, wl_buffer*>> solidBuffers_;
    std::unique_ptr<CoverPopup> cover_;
    bool coverRefused_ = false; // for this layout
    bool toplevelHoldsFrame_ = false;
    bool presented_ = false;
    std::optional<std::uint32_t> lastSolid_; // the last frame was of this pixel alone

    SurfaceLayout committed_; // what the compositor was last told
};

}
