#pragma once

#include "runtime/Host.h"

#include <deque>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct wl_display;
struct xkb_context;

namespace runtime::wayland {

class Globals;
class IdleInhibitor;
class KeyRepeat;
class PointerCursor;
class Seat;
class Window;
class Output;
class Sink;
class SocketReader;

// The host on a Wayland compositor, spoken to directly: one full-screen xdg toplevel whose
// drawn frames are in the output's device pixels at any scale (a solid screen is a few pixels
// the compositor stretches), input from every seat, and one event loop over the connection, the
// key repeat timer and the exit signals. Once the window is made, the connection is read on a
// thread of its own (SocketReader); this thread dispatches every event and runs every handler.
class WaylandHost final : public Host {
public:
    // The host on the compositor that WAYLAND_SOCKET, WAYLAND_DISPLAY or its default socket
    // names, once it has answered (within firstAnswerBound); else why none did, naming what the
    // user set. `appId` names the desktop entry the window belongs to.
    [[nodiscard]] static std::variant<std::unique_ptr<WaylandHost>, std::string> Connect(std::string appId);
    // Gives the pointer back, closes the window and the connection, whatever state they were in.
    ~WaylandHost() override;
    WaylandHost(const WaylandHost&) = delete;
    WaylandHost& operator=(const WaylandHost&) = delete;

    std::optional<std::string> BuildWindow(const DesignedProperties& properties) override;
    // Keeps the desktop from going idle while the window is up, where the compositor can.
    void ShowWindow() override;
    void DestroyWindow() override;
    Canvas CurrentCanvas() override;
    bool FrameCanGo(bool solid) override;
    void Present() override;
    void PresentSolid(const Canvas& canvas, std::uint32_t pixel) override;
    float TwipsPerPixel() const override;
    void SetPointerVisible(bool visible) override;
    void SetDefaultPointer() override;
    Event WaitEvent() override;
    Event WaitEventUntil(Clock::time_point deadline) override;
    bool EventWaiting() override;

private:
    WaylandHost(wl_display* display, std::string appId);

    void Deliver(const Event& event) { events_.push_back(event); }
    void ApplyCursor();
    // Why the connection failed, in words for the program's one line.
    [[nodiscard]] std::string ConnectionFailure() const;
    [[noreturn]] void RaiseConnectionError(const char* operation) const;
    // Takes what the compositor, the key repeat and the signals have to say; waits for it when
    // `block` (until `deadline` at the latest, when there is one), otherwise takes only what is
    // there already. Whether anything was there.
    bool ReadInput(bool block, std::optional<Clock::time_point> deadline = std::nullopt);
    // Reads on this thread what came while a frame was made.
    void ReadAfterPresent();
    // Runs the handlers of every event read so far.
    void DispatchWhatWasRead(const char* operation);

    friend class Sink;

    wl_display* display_;
    std::unique_ptr<SocketReader> reader_; // once the window is made
    std::string appId_;
    xkb_context* xkb_ = nullptr;
    std::unique_ptr<KeyRepeat> repeat_;
    std::unique_ptr<Sink> sink_;
    std::unique_ptr<Globals> globals_;
    std::vector<std::unique_ptr<Seat>> seats_;
    std::unique_ptr<PointerCursor> cursor_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<IdleInhibitor> idleInhibitor_; // while the window is shown
    std::deque<Event> events_;
    bool pointerVisible_ = true;
};

}
