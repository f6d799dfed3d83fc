#include "runtime/wayland/Buffers.h"

#include "runtime/ErrorText.h"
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

[[noreturn]] void RaiseErrno(const char* operation) { throw RuntimeError(operation, ErrnoText(errno)); }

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
    void* canvas = mmap(nullptr, frameBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (canvas == MAP_FAILED)
        RaiseErrno(making);
    canvas_ = static_cast<std::uint32_t*>(canvas);
    fd_ = memfd_create("displaytest-frames", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd_ < 0)
        RaiseErrno(making);
    // One slot to start with, two for a frame on the screen and the next; pages are only taken as
    // they are written.
    wholeBytes_ = 2 * slotBytes_;
    if (ftruncate(fd_, static_cast<off_t>(wholeBytes_)) != 0)
        RaiseErrno(making);
    (void)fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK); // the compositor's mapping can never lose its pages
    void* whole = mmap(nullptr, wholeBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (whole == MAP_FAILED)
        RaiseErrno(making);
    whole_ = static_cast<std::uint8_t*>(whole);
    pool_ = wl_shm_create_pool(shm, fd_, static_cast<std::int32_t>(wholeBytes_));
    AddSlot();
}

FrameBuffers::~FrameBuffers()
{
    // A buffer the compositor still shows may go: its memory is never written again.
    for (int slot = slotCount_ - 1; slot >= 0; --slot)
        wl_buffer_destroy(slots_[slot].buffer);
    if (pool_)
        wl_shm_pool_destroy(pool_);
    if (whole_)
        munmap(whole_, wholeBytes_);
    if (fd_ >= 0)
        close(fd_);
    if (canvas_)
        munmap(canvas_, frameBytes_);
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

int FrameBuffers::FreeSlot()
{
    for (int slot = 0; slot < slotCount_; ++slot) {
        if (!slots_[slot].inUse)
            return slot;
    }
    if (slotCount_ == slotLimit)
        return -1;
    AddSlot();
    return slotCount_ - 1;
}

bool FrameBuffers::CanSubmit() const
{
    if (slotCount_ < slotLimit)
        return true;
    for (int slot = 0; slot < slotCount_; ++slot) {
        if (!slots_[slot].inUse)
            return true;
    }
    return false;
}

wl_buffer* FrameBuffers::Submit(int slot)
{
    slots_[slot].inUse = true;
    return slots_[slot].buffer;
}

wl_buffer* FrameBuffers::SubmitCanvas()
{
    const int slot = FreeSlot();
    std::memcpy(SlotPixels(slot), canvas_, frameBytes_);
    return Submit(slot);
}

wl_buffer* FrameBuffers::SubmitFilled(std::uint32_t pixel)
{
    const int slot = FreeSlot();
    const auto width = static_cast<std::size_t>(width_);
    FillRows(SlotPixels(slot), width, static_cast<std::size_t>(height_), width, pixel);
    return Submit(slot);
}

}
