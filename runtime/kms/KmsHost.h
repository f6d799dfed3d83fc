#pragma once

#include "runtime/Host.h"
#include "runtime/kms/ConsoleScreen.h"
#include "runtime/kms/InputDevices.h"
#include "runtime/kms/InputTranslator.h"
#include "runtime/kms/KeyMap.h"
#include "runtime/kms/SeatAccess.h"
#include "runtime/kms/VirtualTerminal.h"

#include <deque>
#include <memory>
#include <poll.h>
#include <vector>

namespace runtime {

// The host on the bare Linux console: the program's window is the whole screen the console shows,
// the DRM connector's (KmsScreen) or, on a machine with only the firmware's frame buffer, the
// frame-buffer device's (FrameBufferScreen); input comes from evdev. It gives the console back
// usable however the program ends (ConsoleRestore). Seat and terminal handling are in SeatAccess
// and VirtualTerminal.
class KmsHost final : public Host {
public:
    KmsHost() = default;
    ~KmsHost() override;
    KmsHost(const KmsHost&) = delete;
    KmsHost& operator=(const KmsHost&) = delete;

    std::optional<std::string> BuildWindow(const DesignedProperties& properties) override;
    void ShowWindow() override;
    void DestroyWindow() override;
    Canvas CurrentCanvas() override;
    void Present() override;
    float TwipsPerPixel() const override { return twipsPerPixel_; }
    // No pointer is drawn on the console; the state is kept as a desktop would.
    void SetPointerVisible(bool visible) override { pointerVisible_ = visible; }
    void SetDefaultPointer() override { }
    Event WaitEvent() override;
    Event WaitEventUntil(Clock::time_point deadline) override;
    bool EventWaiting() override;

private:
    [[nodiscard]] std::optional<OpenFailure> Build(std::unique_ptr<SeatAccess> seat);
    [[nodiscard]] std::optional<OpenFailure> OpenScreen();
    void BuildKeyMap();
    // One look at every descriptor, waiting up to `timeout` milliseconds (-1: until one has
    // something); what it finds is added to the pending events.
    void Gather(int timeout);
    void Leave();
    void Return();
    // The screen's new size, when it has one: a Resized event, and true.
    bool FollowScreenChange();
    void SwitchTerminal(int terminal);
    void HandleTerminalRequests();
    void ReadInput(const pollfd* fds, std::size_t count);
    void Touched(const TouchContact& contact);
    Event TakePending();

    std::unique_ptr<SeatAccess> seat_;
    std::unique_ptr<VirtualTerminal> terminal_; // with direct access on a virtual terminal
    std::unique_ptr<ConsoleScreen> screen_;
    InputDevices inputs_;
    std::unique_ptr<KeyMap> keys_; // built once the first frame is on the screen
    std::unique_ptr<InputTranslator> translator_;
    std::deque<Event> pending_;
    std::vector<pollfd> fds_;
    int switchTo_ = 0;
    float twipsPerPixel_ = 15;
    bool built_ = false;
    bool shown_ = false;
    bool active_ = true;    // the program's terminal is in front and it holds the screen
    bool needsShow_ = true; // the CRTC does not show the frame buffer yet
    bool pointerVisible_ = true;
};

}
