#pragma once

#include "runtime/Host.h"
#include "runtime/x11/X11Display.h"
#include "runtime/x11/X11Frame.h"
#include "runtime/x11/X11Inbox.h"
#include "runtime/x11/X11Keyboard.h"

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <optional>

namespace runtime {

// The host on an X server, straight on the protocol (xcb). One window covers the monitor that
// holds the pointer at start, in that monitor's own pixels, and follows it when the monitors
// change; it takes the keyboard focus back whenever it falls to nobody. Solid screens are
// filled by the server; a drawn frame goes through memory shared by file descriptor, or as
// plain images.
//
// A frame is put on the screen once every event that has arrived is handled, so a burst of
// input costs one frame at its end rather than one per event.
class X11Host final : public Host {
public:
    X11Host();
    // Gives the pointer back and closes the window and the connection, whatever state they are in.
    ~X11Host() override;
    X11Host(const X11Host&) = delete;
    X11Host& operator=(const X11Host&) = delete;

    std::optional<std::string> BuildWindow(const DesignedProperties& properties) override;
    void ShowWindow() override;
    void DestroyWindow() override;
    Canvas CurrentCanvas() override;
    void Present() override;
    void PresentSolid(const Canvas& canvas, std::uint32_t pixel) override;
    float TwipsPerPixel() const override { return twipsPerPixel_; }
    void SetPointerVisible(bool visible) override;
    void SetDefaultPointer() override;
    Event WaitEvent() override;

private:
    [[nodiscard]] std::optional<std::string> CreateWindow(const DesignedProperties& properties);
    [[nodiscard]] xcb_cursor_t EmptyCursor();
    [[nodiscard]] X11Frame::Target FrameTarget() const;
    void ApplyCursor();
    void PutPendingFrame();
    [[nodiscard]] std::optional<Event> Translate(const xcb_generic_event_t& event);
    [[nodiscard]] std::optional<Event> Configured(int width, int height);
    // Checks made a while after something, in the event loop: a map request made again, the
    // focus looked at again. The time to the next one in milliseconds, -1 for none.
    [[nodiscard]] int MillisecondsToNextCheck() const;
    void RunDueChecks();
    void TakeFocus();
    void TakeFocusIfNobodyHasIt();
    void CheckPlacement();
    void PlaceOnMonitor();
    void FollowMonitors();
    void LearnWindowManager();

    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<X11Inbox> inbox_;
    X11Display display_;
    std::unique_ptr<X11Keyboard> keyboard_;
    MonitorArea monitor_;
    std::uint32_t monitorIndex_ = 0; // in the server's list, as the window manager counts them
    bool fullScreen_ = false;

    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_gcontext_t context_ = 0;
    xcb_cursor_t emptyCursor_ = XCB_CURSOR_NONE;
    std::unique_ptr<X11Frame> frame_;
    std::unique_ptr<X11Frame> replacedFrame_; // valid until the form takes the new canvas
    bool sharingProved_ = false;

    enum class Pending : std::uint8_t { Nothing, Solid, Frame };
    Pending pending_ = Pending::Nothing;
    std::uint32_t pendingPixel_ = 0;
    bool backgroundIsSolid_ = false; // the window's background is `background_`, shown all over
    std::uint32_t background_ = 0;

    bool mapWanted_ = false;
    bool mapRequested_ = false;
    using Clock = std::chrono::steady_clock;
    int mapAsks_ = 0; // map requests made again
    std::optional<Clock::time_point> mapAskDue_;
    int focusChecks_ = 0; // since the window last had the focus
    std::optional<Clock::time_point> focusCheckDue_;
    bool mapped_ = false;
    bool focused_ = false;
    bool destroyed_ = false; // by another client
    int placementAsks_ = 0;  // asks since the window was last seen in place
    bool pointerVisible_ = true;
    float twipsPerPixel_ = 15;
};

}
