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

// The window's frames in shared memory, all of one size, in one memfd: the canvas the program
// draws on and the buffers the compositor reads. The canvas keeps one address for its whole
// life; the memory behind it moves to a free buffer whenever the compositor still reads the one
// it was, so the program never writes a frame that is on its way to the screen. Nothing here
// waits: a buffer is free, or another is made (up to a few), or there is none for now.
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

    // Whether a frame can be submitted and the canvas still have memory to move to afterwards:
    // a buffer besides the canvas's is free, or another can be made.
    [[nodiscard]] bool CanSubmit() const;
    // The canvas as a buffer for the compositor: what the program drew, kept for its next frame.
    // Only when CanSubmit.
    [[nodiscard]] wl_buffer* SubmitCanvas();
    // A buffer of `pixel` alone; the canvas is left to be filled before it is drawn on again.
    // Only when CanSubmit.
    [[nodiscard]] wl_buffer* SubmitFilled(std::uint32_t pixel);

    // Whether the compositor may still read the canvas's memory.
    [[nodiscard]] bool CanvasInUse() const { return slots_[canvasSlot_].inUse; }
    // Moves the canvas off memory the compositor may still read, keeping what it shows. False
    // when every other buffer is the compositor's for now, which a submit that CanSubmit allowed
    // never leads to.
    bool MakeCanvasWritable();

private:
    struct Slot {
        FrameBuffers* owner = nullptr;
        wl_buffer* buffer = nullptr;
        bool inUse = false;
    };
    static constexpr int slotLimit = 4;

    static void OnRelease(void* data, wl_buffer* buffer);
    static const struct wl_buffer_listener releaseListener;

    // A slot the compositor does not hold, other than `except`, made if need be; -1 when none.
    [[nodiscard]] int FreeSlot(int except);
    void AddSlot();
    void MapCanvasTo(int slot);
    [[nodiscard]] std::uint32_t* SlotPixels(int slot) const;
    wl_buffer* Submit(int slot);

    int width_;
    int height_;
    std::size_t frameBytes_;
    std::size_t slotBytes_; // a frame rounded up to whole pages, so that each slot can be mapped alone
    int fd_ = -1;
    wl_shm_pool* pool_ = nullptr;
    std::uint8_t* whole_ = nullptr; // every slot, for copies between them
    std::size_t wholeBytes_ = 0;
    std::uint32_t* canvas_ = nullptr;
    int canvasSlot_ = 0;
    bool canvasKept_ = false; // the canvas holds the last frame drawn, which the program may draw on
    std::array<Slot, slotLimit> slots_ {};
    int slotCount_ = 0;
    std::function<void()> released_;
};

}
