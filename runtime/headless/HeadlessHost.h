#pragma once

#include "runtime/Host.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace runtime {

// The calls a host receives that change what the user sees, in the order they came.
enum class HostCall : std::uint8_t {
    BuildWindow,
    ShowWindow,
    Present,
    HidePointer,
    ShowPointer,
    SetDefaultPointer,
    DestroyWindow
};

[[nodiscard]] const char* Name(HostCall call);

// A host with no display, for tests and benchmarks: a client area of a size you set,
// events you queue, and the canvas, the pointer and the window's life you can read.
class HeadlessHost final : public Host {
public:
    HeadlessHost(int width, int height, float twipsPerPixel = 15);

    // Gives the client area a new size and queues the Resized event a real window sends.
    // As with a real window, the canvas handed out before stays valid until that event:
    // until the next CurrentCanvas.
    void SetClientSize(int width, int height);
    void QueueEvent(const Event& event) { queued_.push_back(event); }

    [[nodiscard]] const Canvas& Frame() const { return canvas_; }
    [[nodiscard]] Rgb PixelAt(int x, int y) const { return canvas_.format.Decode(canvas_.At(x, y)); }
    [[nodiscard]] bool PointerVisible() const { return pointerVisible_; }
    [[nodiscard]] int DefaultPointerSets() const { return defaultPointerSets_; }
    [[nodiscard]] bool WindowBuilt() const { return built_; }
    [[nodiscard]] bool WindowShown() const { return shown_; }
    [[nodiscard]] bool WindowDestroyed() const { return destroyed_; }
    [[nodiscard]] int PresentCount() const { return presents_; }
    [[nodiscard]] const DesignedProperties& BuiltWith() const { return properties_; }
    // Every call of HostCall's kinds so far, in order; a run of presents is one Present (PresentCount counts them),
    // so that the record stays small however long the host runs.
    [[nodiscard]] const std::vector<HostCall>& Calls() const { return calls_; }

    std::optional<std::string> BuildWindow(const DesignedProperties& properties) override;
    void ShowWindow() override;
    void DestroyWindow() override;
    Canvas CurrentCanvas() override;
    void Present() override;
    float TwipsPerPixel() const override { return twipsPerPixel_; }
    void SetPointerVisible(bool visible) override;
    void SetDefaultPointer() override;
    // Takes the next queued event; raises RuntimeError when none is left, since a real
    // host would wait for ever.
    Event WaitEvent() override;

private:
    void Allocate(int width, int height);
    void Record(HostCall call);

    std::vector<std::uint32_t> pixels_;
    std::vector<std::vector<std::uint32_t>> replaced_; // the pixels of canvases handed out before
    Canvas canvas_;
    float twipsPerPixel_;
    std::deque<Event> queued_;
    DesignedProperties properties_;
    bool pointerVisible_ = true;
    int defaultPointerSets_ = 0;
    bool built_ = false;
    bool shown_ = false;
    bool destroyed_ = false;
    int presents_ = 0;
    std::vector<HostCall> calls_;
};

}
