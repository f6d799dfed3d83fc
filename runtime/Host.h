#pragma once

#include "runtime/Canvas.h"
#include "runtime/DesignedProperties.h"
#include "runtime/Event.h"

#include <chrono>
#include <optional>
#include <string>

namespace runtime {

// What the window runtime needs from the platform it runs on: one window, the memory
// it presents, its events and the pointer. Implemented by one host per platform (in the
// folders beside this one) and by the headless host used by the tests.
class Host {
public:
    virtual ~Host() = default;

    // Builds the window, not yet shown. Empty on success, otherwise the reason.
    [[nodiscard]] virtual std::optional<std::string> BuildWindow(const DesignedProperties& properties) = 0;
    virtual void ShowWindow() = 0;
    virtual void DestroyWindow() = 0;

    // The memory that is presented; an empty canvas while there is no window or the
    // client area has no pixels. Valid until the next Resized event or DestroyWindow.
    [[nodiscard]] virtual Canvas CurrentCanvas() = 0;
    // Whether a frame presented now goes to the screen at once, `solid` when it is of one colour
    // (PresentSolid). A host that takes one frame at a time answers false while the last is not
    // yet shown or no buffer is free, and delivers a FrameReady event once one can go again. The
    // runtime presents only when this holds.
    [[nodiscard]] virtual bool FrameCanGo(bool /*solid*/) { return true; }
    // Puts the canvas on the screen.
    virtual void Present() = 0;
    // Puts a frame of `pixel` alone on the screen. `canvas` has not been written: the form
    // fills it before it draws on it again. By default the canvas is filled and presented; a
    // host that can fill the screen by itself need not touch the canvas.
    virtual void PresentSolid(const Canvas& canvas, std::uint32_t pixel)
    {
        canvas.Fill(pixel);
        Present();
    }

    [[nodiscard]] virtual float TwipsPerPixel() const = 0;

    virtual void SetPointerVisible(bool visible) = 0;
    virtual void SetDefaultPointer() = 0;

    using Clock = std::chrono::steady_clock;

    // Blocks until the next event.
    [[nodiscard]] virtual Event WaitEvent() = 0;
    // Blocks until the next event or until `deadline`, whichever comes first: once the deadline
    // has passed with no event at hand, returns a TimerDue event. The runtime asks for it only
    // while a finger is held on a touch screen. A host that has no touch input need not wait
    // with a limit: by default the deadline is not kept.
    [[nodiscard]] virtual Event WaitEventUntil(Clock::time_point /*deadline*/) { return WaitEvent(); }
    // Whether WaitEvent has another event at hand without blocking: one it will return, not
    // merely input it will read and drop. Input that has come but is not read yet counts: a host
    // that can reads it to answer, so that no frame is started while input waits unread. The
    // runtime presents once none is left, so that a burst of input costs one frame and not one an
    // event. A host that cannot tell cheaply answers false: every event is then presented as it
    // comes.
    [[nodiscard]] virtual bool EventWaiting() { return false; }
};

}
