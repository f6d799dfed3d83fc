#pragma once

#include "runtime/Canvas.h"
#include "runtime/DesignedProperties.h"
#include "runtime/Event.h"
#include "runtime/Geometry.h"
#include "runtime/wayland/LayoutChanges.h"
#include "runtime/wayland/SurfaceLayout.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
// compositor prefers, and says when the canvas has to be taken anew. It never waits for the
// compositor: it says whether a frame can go now, and when it can again (a FrameReady event).
class Window {
public:
    // `deliver` receives Resized when the canvas changes, Exposed when the frames move onto
    // another surface and the newest state is to be presented again, FrameReady when the
    // compositor has shown a frame or given a buffer back, and CloseRequested when the
    // compositor asks the window to close.
    Window(wl_display* display, Globals& globals, const DesignedProperties& properties, const std::string& appId,
        std::function<void(const Event&)> deliver);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    [[nodiscard]] bool Configured() const { return configured_; }
    [[nodiscard]] bool IsSurface(const wl_surface* surface) const;
    // The toplevel's own surface (frames may be carried by a popup above it).
    [[nodiscard]] wl_surface* ToplevelSurface() const;
    [[nodiscard]] PointF DevicePosition(double x, double y) const;
    [[nodiscard]] float TwipsPerPixel() const;
    // Whole device pixels per surface unit, rounded up: the scale for the pointer's arrow.
    [[nodiscard]] int CursorScale() const;

    [[nodiscard]] Canvas CurrentCanvas();
    // Whether a frame (of one colour when `solid`) can be committed now: the last one has been
    // shown and a buffer is free.
    [[nodiscard]] bool FrameCanGo(bool solid) const;
    // Only when FrameCanGo; otherwise nothing is committed.
    void Present();
    void PresentSolid(std::uint32_t pixel);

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
    static void OnShown(void* data, wl_callback* callback, std::uint32_t);

    static const struct wl_surface_listener surfaceListener;
    static const struct wp_fractional_scale_v1_listener fractionalListener;
    static const struct xdg_surface_listener xdgSurfaceListener;
    static const struct xdg_toplevel_listener toplevelListener;
    static const struct wl_callback_listener shownListener;

    [[nodiscard]] const Output* CurrentOutput() const;
    void LayOut();
    // Makes the layout offered last the one drawn for: its configure is acknowledged here, and
    // committed with the next frame when `frameFollows`, at once otherwise.
    void ApplyLayout(bool frameFollows);
    // Attaches a frame to the surface that carries frames now, and commits it.
    void Commit(wl_buffer* buffer, bool madeForIt, int bufferScale, int destinationWidth, int destinationHeight);
    // Once a popup carries the frames, the toplevel beneath needs none of its own.
    void EmptyToplevelBeneathCover();
    void AskForNewestFrame();
    [[nodiscard]] bool SinglePixelBuffers() const;
    [[nodiscard]] wl_buffer* MakeSolidBuffer(std::uint32_t pixel) const;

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
    wl_callback* shown_ = nullptr; // while a frame committed is not yet shown: answers once it is

    std::vector<wl_output*> entered_;
    int configuredWidth_ = 0;
    int configuredHeight_ = 0;
    int preferredScale120_ = 0;
    bool configured_ = false;

    LayoutChanges layouts_;
    std::unique_ptr<FrameBuffers> frames_;
    std::unique_ptr<FrameBuffers> solids_; // small ones, stretched for a solid screen (SolidSide)
    std::unique_ptr<CoverPopup> cover_;
    bool toplevelHoldsFrame_ = false; // a frame in shared memory, not a single pixel
    int geometryWidth_ = 0;           // the window geometry the compositor was told
    int geometryHeight_ = 0;
};

}
