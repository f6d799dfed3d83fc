#pragma once

#include "runtime/Canvas.h"
#include "runtime/kms/DumbBuffer.h"
#include "runtime/kms/SeatAccess.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <xf86drmMode.h>

namespace runtime {

// The screen the console shows: one DRM device, the connector and CRTC chosen on it, at the mode
// it has, and one frame buffer of exactly that size that is the canvas. What the CRTC showed
// before (the console's own frame buffer) is kept and shown again by Restore.
class KmsScreen {
public:
    // The first graphics device that has a connected monitor. Empty on success.
    [[nodiscard]] std::optional<OpenFailure> Open(SeatAccess& seat);
    ~KmsScreen();

    [[nodiscard]] int Fd() const { return device_.fd; }
    [[nodiscard]] Canvas View() const { return buffer_.View(); }
    [[nodiscard]] int Width() const { return mode_.hdisplay; }
    [[nodiscard]] int Height() const { return mode_.vdisplay; }
    // Twips per pixel from the monitor's width, 15 (96 dpi) when it gives none worth believing.
    [[nodiscard]] float TwipsPerPixel() const;

    // Puts the frame buffer on the CRTC (the first time, and again after a switch back).
    [[nodiscard]] std::optional<std::string> Show();
    // Tells the driver the whole frame changed; drivers that scan out of the buffer need nothing.
    void Flush();
    // What the CRTC showed before, back on it; the frame buffer stays until Close.
    void Restore();
    void Close();

private:
    [[nodiscard]] std::optional<std::string> Choose(int fd);

    SeatAccess* seat_ = nullptr;
    SeatAccess::Device device_;
    std::uint32_t connector_ = 0;
    std::uint32_t crtc_ = 0;
    drmModeModeInfo mode_ {};
    std::uint32_t widthMillimetres_ = 0;
    drmModeCrtcPtr saved_ = nullptr;
    DumbBuffer buffer_;
    bool shown_ = false;
};

}
