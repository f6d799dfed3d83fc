#include "runtime/wayland/SolidBuffers.h"

#include "runtime/ErrorText.h"
#include "runtime/PixelFill.h"
#include "runtime/RuntimeError.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace runtime::wayland {

namespace {

constexpr const char* making = "making the window's frames";

[[noreturn]] void RaiseErrno() { throw RuntimeError(making, ErrnoText(errno)); }

}

const struct wl_buffer_listener SolidBuffers::releaseListener = {
    .release = OnRelease,
};

int SolidBuffers::SmallSide(int devicePixels)
{
    const long long size = std::max(1, devicePixels);
    return static_cast<int>(std::min(size, size * size / 16384 + 1));
}

SolidBuffers::SolidBuffers(wl_shm* shm, int width, int height)
    : width_(width)
    , height_(height)
    , slotBytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
{
    // The pool's size travels as a 32-bit number.
    if (slotBytes_ == 0 || slotBytes_ > INT32_MAX / slotCount)
        throw RuntimeError(
            making, "buffers of " + std::to_string(width) + "x" + std::to_string(height) + " pixels are too large");
    const std::size_t wholeBytes = slotBytes_ * slotCount;
    fd_ = memfd_create("displaytest-solid", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(wholeBytes)) != 0)
        RaiseErrno();
    (void)fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK);
    void* whole = mmap(nullptr, wholeBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (whole == MAP_FAILED)
        RaiseErrno();
    whole_ = static_cast<std::uint8_t*>(whole);
    pool_ = wl_shm_create_pool(shm, fd_, static_cast<std::int32_t>(wholeBytes));
    for (int slot = 0; slot < slotCount; ++slot) {
        wl_buffer* buffer = wl_shm_pool_create_buffer(
            pool_, static_cast<std::int32_t>(slot * slotBytes_), width_, height_, width_ * 4, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffer, &releaseListener, &slots_[slot]);
        slots_[slot] = { this, buffer, false };
    }
}

SolidBuffers::~SolidBuffers()
{
    for (Slot& slot : slots_) {
        if (slot.buffer)
            wl_buffer_destroy(slot.buffer);
    }
    if (pool_)
        wl_shm_pool_destroy(pool_);
    if (whole_)
        munmap(whole_, slotBytes_ * slotCount);
    if (fd_ >= 0)
        close(fd_);
}

void SolidBuffers::OnRelease(void* data, wl_buffer*)
{
    auto& slot = *static_cast<Slot*>(data);
    slot.inUse = false;
    if (slot.owner->released_)
        slot.owner->released_();
}

bool SolidBuffers::CanSubmit() const
{
    return std::any_of(slots_.begin(), slots_.end(), [](const Slot& slot) { return !slot.inUse; });
}

wl_buffer* SolidBuffers::Submit(std::uint32_t pixel)
{
    for (int slot = 0; slot < slotCount; ++slot) {
        if (slots_[slot].inUse)
            continue;
        const auto width = static_cast<std::size_t>(width_);
        FillRows(reinterpret_cast<std::uint32_t*>(whole_ + static_cast<std::size_t>(slot) * slotBytes_), width,
            static_cast<std::size_t>(height_), width, pixel);
        slots_[slot].inUse = true;
        return slots_[slot].buffer;
    }
    return nullptr;
}

}
