#pragma once

#include <cstdint>

struct wl_buffer;
struct wl_surface;
struct wp_viewport;

namespace runtime::wayland {

class Globals;

// A wl_surface that frames are put on, with its viewport where the compositor has them. It keeps
// what the compositor was last told, so that a frame sends only what changed.
class PresentedSurface {
public:
    explicit PresentedSurface(const Globals& globals);
    ~PresentedSurface();
    PresentedSurface(const PresentedSurface&) = delete;
    PresentedSurface& operator=(const PresentedSurface&) = delete;

    [[nodiscard]] wl_surface* Surface() const { return surface_; }
    [[nodiscard]] bool HasViewport() const { return viewport_ != nullptr; }

    // Attaches the buffer, damaged whole, and commits. A destination of -1 leaves the surface the
    // buffer's size over its scale. A buffer `madeForIt` is the surface's from then on: it is
    // destroyed once another has replaced it.
    void Show(wl_buffer* buffer, int bufferScale, int destinationWidth, int destinationHeight, bool madeForIt = false);
    // Commits what was set on the surface besides its buffer.
    void Commit();

private:
    std::uint32_t compositorVersion_;
    wl_surface* surface_;
    wp_viewport* viewport_ = nullptr;
    int scale_ = 1;
    int destinationWidth_ = -1;
    int destinationHeight_ = -1;
    wl_buffer* ownBuffer_ = nullptr; // the buffer made for the frame shown, when it was
};

}
