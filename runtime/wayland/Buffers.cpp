#include "runtime/wayland/Buffers.h"

#include "runtime/PixelFill.h"
#include "runtime/RuntimeError.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace runtime::wayland {

namespace {

constexpr const char* making = "making the window's frames";

[[noreturn]] void RaiseErrno(const char* operation) { throw RuntimeError(operation, std::strerror(errno)); }

std::size_t WholePages(std::size_t bytes)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

}

const struct wl_buffer_listener FrameBuffers::releaseListener = {
    .release = OnRelease,
};

FrameBuffers::FrameBuffers(wl_shm* shm, int width, int height)
    : width_(width)
    , height_(height)
    , frameBytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    , slotBytes_(WholePages(frameBytes_))
{
    // The pool's size travels as a 32-bit number.
    if (width <= 0 || height <= 0 || slotBytes_ > INT32_MAX / slotLimit)
        throw RuntimeError(
            making, "a frame of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large");
    fd_ = memfd_create("displaytest-frames", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd_ < 0)
        RaiseErrno(making);
    // Two slots to start with: pages are only taken as they are written.
    wholeBytes_ = 2 * slotBytes_;
    if (ftruncate(fd_, static_cast<off_t>(wholeBytes_)) != 0)
        RaiseErrno(making);
    (void)fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK); // the compositor's mapping can never lose its pages
    void* whole = mmap(nullptr, wholeBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (whole == MAP_FAILED)
        RaiseErrno(making);
    whole_ = static_cast<std::uint8_t*>(whole);
    void* canvas = mmap(nullptr, frameBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (canvas == MAP_FAILED)
        RaiseErrno(making);
    canvas_ = static_cast<std::uint32_t*>(canvas);
    pool_ = wl_shm_create_pool(shm, fd_, static_cast<std::int32_t>(wholeBytes_));
    for (int slot = 0; slot < 2; ++slot)
        AddSlot();
}

FrameBuffers::~FrameBuffers()
{
    // A buffer the compositor still shows may go: its memory is never written again.
    for (int slot = slotCount_ - 1; slot >= 0; --slot)
        wl_buffer_destroy(slots_[slot].buffer);
    if (pool_)
        wl_shm_pool_destroy(pool_);
    if (canvas_)
        munmap(canvas_, frameBytes_);
    if (whole_)
        munmap(whole_, wholeBytes_);
    if (fd_ >= 0)
        close(fd_);
}

void FrameBuffers::AddSlot()
{
    const int slot = slotCount_;
    const std::size_t needed = (static_cast<std::size_t>(slot) + 1) * slotBytes_;
    if (needed > wholeBytes_) {
        if (ftruncate(fd_, static_cast<off_t>(needed)) != 0)
            RaiseErrno(making);
        void* whole = mmap(nullptr, needed, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (whole == MAP_FAILED)
            RaiseErrno(making);
        munmap(whole_, wholeBytes_);
        whole_ = static_cast<std::uint8_t*>(whole);
        wholeBytes_ = needed;
        wl_shm_pool_resize(pool_, static_cast<std::int32_t>(wholeBytes_));
    }
    wl_buffer* buffer = wl_shm_pool_create_buffer(
        pool_, static_cast<std::int32_t>(slot * slotBytes_), width_, height_, width_ * 4, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(buffer, &releaseListener, &slots_[slot]);
    slots_[slot] = { this, buffer, false };
    ++slotCount_;
}

void FrameBuffers::OnRelease(void* data, wl_buffer*)
{
    auto& slot = *static_cast<Slot*>(data);
    slot.inUse = false;
    if (slot.owner->released_)
        slot.owner->released_();
}

std::uint32_t* FrameBuffers::SlotPixels(int slot) const
{
    return reinterpret_cast<std::uint32_t*>(whole_ + static_cast<std::size_t>(slot) * slotBytes_);
}

int FrameBuffers::FreeSlot(int except)
{
    for (int slot = 0; slot < slotCount_; ++slot) {
        if (slot != except && !slots_[slot].inUse)
            return slot;
    }
    if (slotCount_ == slotLimit)
        return -1;
    AddSlot();
    return slotCount_ - 1;
}

bool FrameBuffers::CanSubmit() const
{
    // The canvas's own slot is free whenever the program draws; one more is where it goes while
    // the compositor reads the frame.
    int free = slotLimit - slotCount_;
    for (int slot = 0; slot < slotCount_; ++slot)
        free += slots_[slot].inUse ? 0 : 1;
    return !CanvasInUse() && free >= 2;
}

void FrameBuffers::MapCanvasTo(int slot)
{
    // Replaces the canvas's pages in place: its address, which the program holds, stays. The new
    // pages are mapped all at once here, not by a fault for each as the frame is written.
    void* moved = mmap(canvas_, frameBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd_,
        static_cast<off_t>(static_cast<std::size_t>(slot) * slotBytes_));
    if (moved == MAP_FAILED)
        RaiseErrno("moving the canvas to a free frame");
    canvasSlot_ = slot;
}

bool FrameBuffers::MakeCanvasWritable()
{
    if (!CanvasInUse())
        return true;
    const int from = canvasSlot_;
    const int to = FreeSlot(from);
    if (to < 0)
        return false;
    if (canvasKept_)
        std::memcpy(SlotPixels(to), SlotPixels(from), frameBytes_);
    MapCanvasTo(to);
    return true;
}

wl_buffer* FrameBuffers::Submit(int slot)
{
    slots_[slot].inUse = true;
    return slots_[slot].buffer;
}

wl_buffer* FrameBuffers::SubmitCanvas()
{
    canvasKept_ = true;
    return Submit(canvasSlot_);
}

wl_buffer* FrameBuffers::SubmitFilled(std::uint32_t pixel)
{
    const auto width = static_cast<std::size_t>(width_);
    FillRows(canvas_, width, static_cast<std::size_t>(height_), width, pixel);
    canvasKept_ = false;
    return Submit(canvasSlot_);
}

}
