#pragma once

#include "runtime/Canvas.h"

#include <cstdint>
#include <optional>
#include <string>

namespace runtime {

// One XRGB8888 frame in a DRM device's own memory ("dumb" buffer, no GPU), mapped for the CPU
// and registered as a framebuffer a CRTC can scan out.
class DumbBuffer {
public:
    DumbBuffer() = default;
    ~DumbBuffer();
    DumbBuffer(const DumbBuffer&) = delete;
    DumbBuffer& operator=(const DumbBuffer&) = delete;

    // Empty on success, otherwise the reason.
    [[nodiscard]] std::optional<std::string> Create(int drmFd, int width, int height);
    void Destroy();

    [[nodiscard]] std::uint32_t FramebufferId() const { return framebuffer_; }
    [[nodiscard]] Canvas View() const;

private:
    int fd_ = -1;
    std::uint32_t handle_ = 0;
    std::uint32_t framebuffer_ = 0;
    void* pixels_ = nullptr;
    std::size_t size_ = 0;
    int width_ = 0;
    int height_ = 0;
    int pitchPixels_ = 0;
};

}
