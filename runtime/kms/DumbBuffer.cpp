#include "runtime/kms/DumbBuffer.h"

#include "runtime/ErrorText.h"

#include <cerrno>
#include <cstring>
#include <drm_fourcc.h>
#include <sys/mman.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

namespace runtime {

namespace {

std::string Failure(const char* what) { return std::string(what) + ": " + ErrnoText(errno); }

}

DumbBuffer::~DumbBuffer() { Destroy(); }

std::optional<std::string> DumbBuffer::Create(int drmFd, int width, int height)
{
    Destroy();
    fd_ = drmFd;
    std::uint32_t pitch = 0;
    std::uint64_t size = 0;
    if (drmModeCreateDumbBuffer(
            fd_, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 32, 0, &handle_, &pitch, &size)
        != 0) {
        handle_ = 0;
        return Failure("the graphics device cannot make a frame buffer");
    }
    // A pitch the kernel pads to whole pixels is what XRGB8888 scanout gives on every driver.
    if (pitch % 4 != 0 || pitch / 4 < static_cast<std::uint32_t>(width)) {
        Destroy();
        return "the graphics device gave a frame buffer of an unusable row length";
    }
    const std::uint32_t handles[4] { handle_ };
    const std::uint32_t pitches[4] { pitch };
    const std::uint32_t offsets[4] {};
    if (drmModeAddFB2(fd_, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), DRM_FORMAT_XRGB8888,
            handles, pitches, offsets, &framebuffer_, 0)
        != 0) {
        framebuffer_ = 0;
        const std::string reason = Failure("the graphics device cannot show a frame buffer");
        Destroy();
        return reason;
    }
    std::uint64_t offset = 0;
    if (drmModeMapDumbBuffer(fd_, handle_, &offset) != 0) {
        const std::string reason = Failure("the frame buffer cannot be mapped");
        Destroy();
        return reason;
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(offset));
    if (pixels == MAP_FAILED) {
        const std::string reason = Failure("the frame buffer cannot be mapped");
        Destroy();
        return reason;
    }
    // Not the guardian's, which outlives the program only to give the console back.
    (void)madvise(pixels, size, MADV_DONTFORK);
    pixels_ = pixels;
    size_ = size;
    width_ = width;
    height_ = height;
    pitchPixels_ = static_cast<int>(pitch / 4);
    return std::nullopt;
}

void DumbBuffer::Destroy()
{
    if (pixels_)
        munmap(pixels_, size_);
    pixels_ = nullptr;
    if (framebuffer_)
        drmModeRmFB(fd_, framebuffer_);
    framebuffer_ = 0;
    if (handle_)
        drmModeDestroyDumbBuffer(fd_, handle_);
    handle_ = 0;
    width_ = height_ = pitchPixels_ = 0;
}

Canvas DumbBuffer::View() const
{
    if (!pixels_)
        return {};
    // XRGB8888 is a little-endian 32-bit word: red in bits 16-23, as PixelFormat's default.
    return { static_cast<std::uint32_t*>(pixels_), width_, height_, pitchPixels_, PixelFormat {} };
}

}
