#pragma once

#include "runtime/kms/ConsoleScreen.h"
#include "runtime/kms/FrameBufferFormat.h"
#include "runtime/kms/SeatAccess.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace runtime {

// The screen of a machine whose only display device is the kernel's frame-buffer device: the
// firmware's frame buffer (efifb, vesafb, simplefb) when the machine was booted with nomodeset
// or has no driver for its graphics yet. The form draws in a canvas of the device's pixel format
// in the program's memory, written into the device at each present: the console of another
// terminal draws in the same memory while that terminal is in front.
class FrameBufferScreen final : public ConsoleScreen {
public:
    FrameBufferScreen() = default;
    ~FrameBufferScreen() override;
    FrameBufferScreen(const FrameBufferScreen&) = delete;
    FrameBufferScreen& operator=(const FrameBufferScreen&) = delete;

    // /dev/fbN, the device the console shows on. Empty on success.
    [[nodiscard]] std::optional<OpenFailure> Open(SeatAccess& seat);

    [[nodiscard]] Canvas View() const override;
    [[nodiscard]] int Width() const override { return layout_.width; }
    [[nodiscard]] int Height() const override { return layout_.height; }
    [[nodiscard]] float TwipsPerPixel() const override { return twipsPerPixel_; }
    [[nodiscard]] std::optional<std::string> Show() override;
    void Flush() override;
    // Nothing to put back: the console draws its text again once its terminal is in text mode.
    void Restore() override { }

private:
    void Close();

    SeatAccess* seat_ = nullptr;
    SeatAccess::Device device_;
    FrameBufferLayout layout_;
    std::uint8_t* memory_ = nullptr;
    mutable std::vector<std::uint32_t> canvas_; // drawn in through View
    float twipsPerPixel_ = 15;
};

}
