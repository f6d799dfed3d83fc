#pragma once

#include "runtime/Host.h"
#include "runtime/headless/CanvasMemory.h"

#include <cstdint>
#include <deque>
#include <memory>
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

struct HeadlessOptions {
    float twipsPerPixel = 15;
    PixelFormat format {};
    // Canvases with guards around their pixels and rows (see CanvasMemory), for the fuzzer.
    bool guarded = false;
};

// A host with no display, for tests, benchmarks and the fuzzer: a client area of a size you
// set, events you queue, and the canvas, the pointer and the window's life you can read.
class HeadlessHost final : public Host {
public:
    HeadlessHost(int width, int height, HeadlessOptions options = {});

    // Gives the client area a new size and queues the Resized event a real window sends.
    // As with a real window, the canvas handed out before stays valid until that event:
    // until the next CurrentCanvas.
    void SetClientSize(int width, int height);
    void QueueEvent(const Event& event) { queued_.push_back(event); }

    // The newest canvas, of the client area's size now.
    [[nodiscard]] const Canvas& Frame() const { return canvases_.back()->Canvas(); }
    [[nodiscard]] Rgb PixelAt(int x, int y) const { return Frame().format.Decode(Frame().At(x, y)); }
    // The canvas the form draws into: the one it was handed last, older than Frame() while a
    // resize is pending.
    [[nodiscard]] const Canvas& FormCanvas() const { return canvases_.front()->Canvas(); }
    // Canvases alive: the form's, and one for each resize it has not taken yet.
    [[nodiscard]] std::size_t CanvasCount() const { return canvases_.size(); }
    [[nodiscard]] bool ResizePending() const { return canvases_.size() > 1; }
    // Where a guard of a canvas was written over, if one was.
    [[nodiscard]] std::optional<std::string> Damage() const;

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
    // Every call of the Host interface so far, of any kind, so that a test can see when none is made.
    [[nodiscard]] long CallCount() const { return callCount_; }

    std::optional<std::string> BuildWindow(const DesignedProperties& properties) override;
    void ShowWindow() override;
    void DestroyWindow() override;
    Canvas CurrentCanvas() override;
    void Present() override;
    float TwipsPerPixel() const override;
    void SetPointerVisible(bool visible) override;
    void SetDefaultPointer() override;
    // Takes the next queued event; raises RuntimeError when none is left, since a real
    // host would wait for ever.
    Event WaitEvent() override;
    // Takes the next queued event, or, with none left, says the deadline passed: the tests
    // keep the time themselves.
    Event WaitEventUntil(Clock::time_point deadline) override;
    bool EventWaiting() override { return !queued_.empty(); }
    // While held, no frame can go, as on a display still showing the last one.
    void HoldFrames(bool held) { framesHeld_ = held; }
    bool FrameCanGo(bool /*solid*/) override { return !framesHeld_; }

private:
    void AddCanvas(int width, int height);
    void Record(HostCall call);

    HeadlessOptions options_;
    bool framesHeld_ = false;
    // The form's canvas first, then those of resizes it has not taken yet, newest last.
    std::vector<std::unique_ptr<CanvasMemory>> canvases_;
    std::deque<Event> queued_;
    DesignedProperties properties_;
    bool pointerVisible_ = true;
    int defaultPointerSets_ = 0;
    bool built_ = false;
    bool shown_ = false;
    bool destroyed_ = false;
    int presents_ = 0;
    std::vector<HostCall> calls_;
    mutable long callCount_ = 0;
};

}
