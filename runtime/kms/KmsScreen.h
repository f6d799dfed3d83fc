#pragma once

#include "runtime/Canvas.h"
#include "runtime/kms/ConsoleScreen.h"
#include "runtime/kms/DumbBuffer.h"
#include "runtime/kms/HotplugEvents.h"
#include "runtime/kms/SeatAccess.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <xf86drmMode.h>

namespace runtime {

// The screen the console shows on a DRM device: the connector and CRTC chosen on it, at the mode
// it has, and one frame buffer of exactly that size that is the canvas. What the CRTC showed
// before (the console's own frame buffer) is kept and shown again by Restore, or, however else
// the program ends, by ConsoleRestore's sequence. With direct access
// the program is the device's master while its terminal is in front, and only then; a seat
// daemon does that itself. When the monitor asks for another mode while the program runs (a
// virtual machine's window resized), the screen follows it.
class KmsScreen final : public ConsoleScreen {
public:
    KmsScreen() = default;
    ~KmsScreen() override;
    KmsScreen(const KmsScreen&) = delete;
    KmsScreen& operator=(const KmsScreen&) = delete;

    // The graphics device the console is on, else the first that has a connected monitor.
    // Empty on success.
    [[nodiscard]] std::optional<OpenFailure> Open(SeatAccess& seat);

    [[nodiscard]] Canvas View() const override { return buffer_ ? buffer_->View() : Canvas {}; }
    [[nodiscard]] int Width() const override { return mode_.hdisplay; }
    [[nodiscard]] int Height() const override { return mode_.vdisplay; }
    [[nodiscard]] float TwipsPerPixel() const override;

    // Puts the frame buffer on the CRTC, at the mode chosen.
    [[nodiscard]] std::optional<std::string> Show() override;
    // Tells the driver the whole frame changed; drivers that scan out of the buffer need nothing.
    void Flush() override;
    void Restore() override;
    void Suspend() override;
    void Resume() override;

    [[nodiscard]] int ChangeFd() const override { return hotplug_ ? hotplug_->Fd() : -1; }
    [[nodiscard]] bool FollowChange() override;

private:
    [[nodiscard]] std::optional<std::string> Choose(int fd);
    // Hands ConsoleRestore what puts the console's frame back, for the ways out that do not
    // pass through Restore.
    void ArmConsoleFrame();
    void Close();

    SeatAccess* seat_ = nullptr;
    SeatAccess::Device device_;
    std::unique_ptr<HotplugEvents> hotplug_;
    std::uint32_t connector_ = 0;
    std::uint32_t crtc_ = 0;
    drmModeModeInfo mode_ {};
    std::uint32_t widthMillimetres_ = 0;
    drmModeCrtcPtr saved_ = nullptr;
    std::unique_ptr<DumbBuffer> buffer_;
    // The frames of the modes before a change, the first still on the CRTC, until the new one
    // is shown.
    std::vector<std::unique_ptr<DumbBuffer>> retired_;
    bool shown_ = false;
    bool suspended_ = false;     // another terminal is in front
    bool changePending_ = false; // told of a change not yet looked at
};

}
