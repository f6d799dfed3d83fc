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

// The window's frames, all of one size: the canvas the program draws on, in memory of its own,
// and the buffers in shared memory that the compositor reads, in one memfd. A frame is copied (or
// filled) into a buffer the compositor does not hold, so the canvas can be drawn on at any time
// and the program never writes a frame that is on its way to the screen. Nothing here waits: a
// buffer is free, or another is made (up to a few), or there is none for now. Memory is only
// taken as it is written: a frame of one colour takes a buffer and leaves the canvas untouched.
class FrameBuffers {
public:
    // Raises RuntimeError when the memory cannot be had.
    FrameBuffers(wl_shm* shm, int width, int height);
    ~FrameBuffers();
    FrameBuffers(const FrameBuffers&) = delete;
    FrameBuffers& operator=(const FrameBuffers&) = delete;

    [[nodiscard]] std::uint32_t* Canvas() const { return canvas_; }
    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }

    // `released` runs when the compositor gives a buffer back.
    void OnReleased(std::function<void()> released) { released_ = std::move(released); }

    // Whether a buffer is free or can be made.
    [[nodiscard]] bool CanSubmit() const;
    // A buffer of what the canvas shows. Only when CanSubmit.
    [[nodiscard]] wl_buffer* SubmitCanvas();
    // A buffer of `pixel` alone; the canvas is not touched. Only when CanSubmit.
    [[nodiscard]] wl_buffer* SubmitFilled(std::uint32_t pixel);

private:
    struct Slot {
        FrameBuffers* owner = nullptr;
        wl_buffer* buffer = nullptr;
        bool inUse = false;
    };
    // The buffer on the screen, the one on its way there, and one to write.
    static constexpr int slotLimit = 3;

    static void OnRelease(void* data, wl_buffer* buffer);
    static const struct wl_buffer_listener releaseListener;

    // A slot the compositor does not hold, made if need be; -1 when none.
    [[nodiscard]] int FreeSlot();
    void AddSlot();
    [[nodiscard]] std::uint32_t* SlotPixels(int slot) const;
    wl_buffer* Submit(int slot);

    int width_;
    int height_;
    std::size_t frameBytes_;
    std::size_t slotBytes_; // a frame rounded up to whole pages
    int fd_ = -1;
    wl_shm_pool* pool_ = nullptr;
    std::uint8_t* whole_ = nullptr; // every slot
    std::size_t wholeBytes_ = 0;
    std::uint32_t* canvas_ = nullptr;
    std::array<Slot, slotLimit> slots_ {};
    int slotCount_ = 0;
    std::function<void()> released_;
};

}
