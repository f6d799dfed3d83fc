#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

struct wl_buffer;
struct wl_buffer_listener;
struct wl_shm;
struct wl_shm_pool;

namespace runtime::wayland {

// Small buffers in shared memory for a frame of one colour, which the compositor stretches over
// the surface with a viewport where it offers no single-pixel buffers: a solid screen then costs
// a few kilobytes written instead of a frame. A compositor that scales with a 16.16 fixed-point
// factor and samples nothing beyond the buffer's edge (pixman's) lands the last device pixel's
// sample up to size/131072 buffer pixels past its exact place, which is half a device pixel,
// n/(2 size) buffer pixels, inside the edge of a buffer n pixels long: n must exceed size²/65536,
// or the last row or column is lost (it is with one pixel at 1280x800). SmallSide gives four
// times that.
class SolidBuffers {
public:
    // The side of a buffer stretched over `devicePixels` that every sample lands inside.
    [[nodiscard]] static int SmallSide(int devicePixels);

    // Buffers of width by height pixels. Raises RuntimeError when the memory cannot be had.
    SolidBuffers(wl_shm* shm, int width, int height);
    ~SolidBuffers();
    SolidBuffers(const SolidBuffers&) = delete;
    SolidBuffers& operator=(const SolidBuffers&) = delete;

    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }

    // `released` runs when the compositor gives a buffer back.
    void OnReleased(std::function<void()> released) { released_ = std::move(released); }

    // Whether a buffer is free: one the compositor holds is never written.
    [[nodiscard]] bool CanSubmit() const;
    // A buffer of `pixel` alone. Only when CanSubmit.
    [[nodiscard]] wl_buffer* Submit(std::uint32_t pixel);

private:
    struct Slot {
        SolidBuffers* owner = nullptr;
        wl_buffer* buffer = nullptr;
        bool inUse = false;
    };
    // The buffer on the screen, the one on its way there, and one to write.
    static constexpr int slotCount = 3;

    static void OnRelease(void* data, wl_buffer* buffer);
    static const struct wl_buffer_listener releaseListener;

    int width_;
    int height_;
    std::size_t slotBytes_;
    int fd_ = -1;
    wl_shm_pool* pool_ = nullptr;
    std::uint8_t* whole_ = nullptr;
    std::array<Slot, slotCount> slots_ {};
    std::function<void()> released_;
};

}
