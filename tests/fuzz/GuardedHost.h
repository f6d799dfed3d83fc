#pragma once

#include "runtime/Host.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

// True when this build poisons the guards, so that touching one ends the process.
[[nodiscard]] bool GuardsArePoisoned();

// Canvas memory with guard zones: a band of canaries before and after it, and a row
// pitch wider than the row, padded with canaries too. Under AddressSanitizer the
// guards are also poisoned, so a stray write stops at the instruction that made it.
class GuardedBuffer {
public:
    GuardedBuffer(int width, int height, runtime::PixelFormat format);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    [[nodiscard]] const runtime::Canvas& Canvas() const { return canvas_; }
    // Where the first canary that changed is, if one did.
    [[nodiscard]] std::optional<std::string> Damage() const;

private:
    void Poison(bool poisoned) const;
    [[nodiscard]] std::uint32_t* RowEnd(int y) const { return canvas_.Row(y) + canvas_.width; }

    std::size_t words_ = 0;
    std::unique_ptr<std::uint32_t[]> memory_;
    runtime::Canvas canvas_;
};

// A host whose canvases are GuardedBuffers. Like a real window, memory it has handed to
// the form stays valid after a resize until the form asks for the new canvas.
// Every call the form makes to it is counted, so that a test can see when none is made.
class GuardedHost final : public runtime::Host {
public:
    GuardedHost(int width, int height, runtime::PixelFormat format);

    // Gives the client area a new size; the Resized event is the caller's to deliver.
    void SetClientSize(int width, int height);

    // The canvas the form draws into: the one it was handed last.
    [[nodiscard]] const runtime::Canvas& FormCanvas() const { return buffers_.front()->Canvas(); }
    [[nodiscard]] bool ResizePending() const { return buffers_.size() > 1; }
    [[nodiscard]] std::size_t BufferCount() const { return buffers_.size(); }
    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }
    [[nodiscard]] std::optional<std::string> Damage() const;

    [[nodiscard]] long Calls() const { return calls_; }
    [[nodiscard]] int Presents() const { return presents_; }
    [[nodiscard]] bool PointerVisible() const { return pointerVisible_; }
    [[nodiscard]] bool Shown() const { return shown_; }
    [[nodiscard]] bool Destroyed() const { return destroyed_; }
    [[nodiscard]] int DefaultPointerSets() const { return defaultPointerSets_; }

    std::optional<std::string> BuildWindow(const runtime::DesignedProperties& properties) override;
    void ShowWindow() override;
    void DestroyWindow() override;
    runtime::Canvas CurrentCanvas() override;
    void Present() override;
    float TwipsPerPixel() const override;
    void SetPointerVisible(bool visible) override;
    void SetDefaultPointer() override;
    runtime::Event WaitEvent() override;

private:
    runtime::PixelFormat format_;
    int width_;
    int height_;
    // The form's buffer first, then those of resizes it has not taken yet, newest last.
    std::vector<std::unique_ptr<GuardedBuffer>> buffers_;
    mutable long calls_ = 0;
    int presents_ = 0;
    int defaultPointerSets_ = 0;
    bool pointerVisible_ = true;
    bool shown_ = false;
    bool destroyed_ = false;
};

}
